#include "session/Page.h"

QString PageSource::text() const
{
    switch (origin) {
    case PageOrigin::Servo:
        return QStringLiteral("from servo");
    case PageOrigin::File:
        return QStringLiteral("from file ") + fileName;
    case PageOrigin::History:
        return QStringLiteral("from history entry %1").arg(entryId);
    case PageOrigin::Defaults:
        break;
    }
    return QStringLiteral("defaults");
}

ParamBlockBytes Page::stored() const
{
    ParamBlockBytes block = this->block;
    settings::Store(values, block);
    return block;
}
