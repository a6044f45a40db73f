// Options: lookup by full name and accepted abbreviations, values, conversion and push/pop.
#include <gtest/gtest.h>

#include <string>

#include "solcore.hxx"

namespace {

// Registers a few options at namespace scope and checks how they are found, read, converted and
// stacked. A # in a registered name ends the shortest abbreviation accepted; name() drops it. The
// tests share these objects and DefaultsAndTypes expects untouched defaults, so a test that
// changes a value must put it back, by reset() or by as many pops as pushes.
option_header remote_option("tst_rem#ote_ints", 1);
option_header factor_option("tst_cap_box#_factor", 2.5);
option_header mode_option("tst_mode", "fast");
// "tst_mode" is also an accepted abbreviation of this one, registered later.
option_header mode_long_option("tst_mo#de_extended", 0);

TEST(FindOption, AcceptsEveryAbbreviationFromTheMarkOn) {
    struct row {
        const char* name;
        option_header* expected;
    };
    // Rows compare addresses, so a hit on the wrong option fails even if both hold equal values.
    const row table[] = {
        {"tst_remote_ints", &remote_option},
        {"tst_rem", &remote_option},
        {"tst_remo", &remote_option},
        {"tst_remote_in", &remote_option},
        {"tst_re", nullptr},            // shorter than the mark allows
        {"tst_remote_intsx", nullptr},  // longer than the name
        {"tst_rem#ote_ints", nullptr},  // the mark is not part of the name
        {"tst_rex", nullptr},
        {"tst_cap_box", &factor_option},
        {"tst_cap_box_factor", &factor_option},
        {"tst_cap_bo", nullptr},
        {"tst_mode", &mode_option},  // full name beats an abbreviation
        {"tst_mode_", &mode_long_option},
        {"tst_mo", &mode_long_option},
        {"tst_mod", &mode_long_option},  // not "tst_mode": without a mark only the full name
        {"", nullptr},
        {nullptr, nullptr},
        {"no_such_option", nullptr},
    };
    for (const row& r : table)
        EXPECT_EQ(find_option(r.name), r.expected) << (r.name ? r.name : "(null)");
    // Asked of the option itself, because the table shows only which option find_option picked,
    // not that this one refused the shorter text.
    EXPECT_FALSE(mode_option.matches("tst_mod"));
    EXPECT_TRUE(mode_option.matches("tst_mode"));
}

TEST(OptionHeader, NamesWithAndWithoutTheMark) {
    EXPECT_STREQ(remote_option.registered_name(), "tst_rem#ote_ints");
    EXPECT_STREQ(remote_option.name(), "tst_remote_ints");
}

TEST(OptionHeader, DefaultsAndTypes) {
    EXPECT_EQ(remote_option.type(), option_type::int_option);
    EXPECT_TRUE(remote_option.on());
    EXPECT_EQ(remote_option.value(), 1);
    EXPECT_EQ(factor_option.type(), option_type::real_option);
    EXPECT_DOUBLE_EQ(factor_option.real_value(), 2.5);
    // An integer read of 2.5 gives 2; rounding halves up would give 3 and fail here.
    EXPECT_EQ(factor_option.value(), 2);
    EXPECT_EQ(mode_option.type(), option_type::string_option);
    EXPECT_STREQ(mode_option.string_value(), "fast");
    EXPECT_TRUE(mode_option.on());
}

TEST(OptionHeader, SetConvertsAndRefusesTextThatIsNotANumber) {
    factor_option.set(3);
    EXPECT_DOUBLE_EQ(factor_option.real_value(), 3.0);
    EXPECT_TRUE(factor_option.set("0.75"));
    EXPECT_DOUBLE_EQ(factor_option.real_value(), 0.75);
    EXPECT_FALSE(factor_option.set("big"));
    // A leading number is not enough: the whole text must convert, and a refusal leaves the
    // earlier 0.75 in place.
    EXPECT_FALSE(factor_option.set("1.5x"));
    EXPECT_DOUBLE_EQ(factor_option.real_value(), 0.75);
    remote_option.set(0);
    EXPECT_FALSE(remote_option.on());
    EXPECT_TRUE(remote_option.set("4"));
    EXPECT_EQ(remote_option.value(), 4);
    mode_option.set("");
    EXPECT_FALSE(mode_option.on());
    // Puts the shared options back to their registered defaults, which other tests rely on in
    // whatever order they run.
    factor_option.reset();
    remote_option.reset();
    mode_option.reset();
    EXPECT_DOUBLE_EQ(factor_option.real_value(), 2.5);
    EXPECT_EQ(remote_option.value(), 1);
    EXPECT_STREQ(mode_option.string_value(), "fast");
}

TEST(OptionHeader, PushAndPopNest) {
    // Each push keeps the current value before setting the new one: 1 is kept under 0, then 0
    // under 7, so the pops give back 0 and then 1.
    remote_option.push(0);
    remote_option.push(7);
    EXPECT_EQ(remote_option.value(), 7);
    EXPECT_TRUE(remote_option.pop());
    EXPECT_EQ(remote_option.value(), 0);
    EXPECT_TRUE(remote_option.pop());
    EXPECT_EQ(remote_option.value(), 1);
    EXPECT_FALSE(remote_option.pop());  // nothing kept: the value stays
    EXPECT_EQ(remote_option.value(), 1);
    EXPECT_FALSE(factor_option.push("not a number"));  // refused push keeps nothing
    // A false result here proves that the refused push left no saved value behind.
    EXPECT_FALSE(factor_option.pop());
}

TEST(OptionHeader, UnregistersWhenDestroyed) {
    {
        // The inner block ends the option's life before the second lookup, which must then find
        // nothing rather than a dangling pointer.
        option_header scoped("tst_scoped", 0);
        EXPECT_EQ(find_option("tst_scoped"), &scoped);
    }
    EXPECT_EQ(find_option("tst_scoped"), nullptr);
}

}  // namespace
