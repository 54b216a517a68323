#pragma once

#include <QString>

#include <optional>

// The two identity panels a front end shows: the full parameter page's and the compact page's.
enum class IdentityPanel { Full, Compact };

// Identity fields to show on a panel; the ones left empty keep what the panel shows.
struct IdentityFields {
    std::optional<QString> version;
    std::optional<QString> name;
    std::optional<QString> productionDate;
};
