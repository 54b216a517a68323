#pragma once

// How a firmware update ended. The update returns it, the session applies it, the status log's
// closing line comes from lines::UpdateClosing and a command line maps it to its exit status.
enum class UpdateEnd {
    Updated,          // the new firmware is in; the servo is to be found afresh
    NoAdapter,        // no ready adapter, or a poll under way: nothing was sent
    BootVersionError, // the bootloader did not greet
    BootTooOld,       // the bootloader speaks an older protocol
    Cancelled,        // no package was chosen
    MaskFailed,       // the bootloader did not agree the mask
    NoMarker,         // the package's header has no marker
    OtherModel,       // the package's model id is not the bootloader's
    OtherModelName,   // the package's module name is not the servo's
    Declined,         // the user said no to a package whose fit could not be told
    Refused,          // the package cannot be used; nothing was programmed
    Stopped,          // the front end stopped the transfer: the servo needs a new update
    TransferFailed,   // a programming frame was refused or unanswered: the servo needs a new update
};
