#pragma once

#include <initializer_list>

// Servo families, as the identity reply selects them. Family 850 has the full parameter page,
// family 855 the compact page; family 760 is only known to READ, which shows nothing of it.
enum class Family { None, Full850, Compact855, Legacy760 };

// The family's model number as the user knows it (850, 855, 760), or 0 for none.
constexpr int FamilyNumber(Family family)
{
    switch (family) {
    case Family::Full850:
        return 850;
    case Family::Compact855:
        return 855;
    case Family::Legacy760:
        return 760;
    case Family::None:
        break;
    }
    return 0;
}

// The family whose model number is `number`; None for a number of no family.
constexpr Family FamilyOfNumber(long long number)
{
    for (const Family f : {Family::Full850, Family::Compact855, Family::Legacy760}) {
        if (FamilyNumber(f) == number)
            return f;
    }
    return Family::None;
}

// Only these families have a page whose settings are shown, edited and stored.
constexpr bool HasSettingsPage(Family family)
{
    return family == Family::Full850 || family == Family::Compact855;
}
