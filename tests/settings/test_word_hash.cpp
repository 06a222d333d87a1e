// The operator words' hashes: the bytes that are hashed (the code-page-437 line, pinned by a
// hash made outside this program), the standard Argon2id string of a new hash, and the hashes
// the settings refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/settings_words.hpp"
#include "app/settings/word_hash.hpp"
#include "app/settings/word_hash_form.hpp"

namespace zumplek {
namespace {

// libsodium's crypto_pwhash_str_alg of the five bytes 6B 82 6D 69 61, "kémia" in code page
// 437, at the shipped cost (t=3, m=12 MiB).
constexpr const char* KEMIA_CP437_HASH =
    "$argon2id$v=19$m=12288,t=3,p=1$Nchjf8ksULHbongRqdgRMA$DuYjO/QySskmP6ZGa3lLGI17/"
    "yEtctCb0iRmcM3f8TA";

TEST(WordHash, HashesTheLineAsItsCodePage437Bytes) {
    const std::string hash = KEMIA_CP437_HASH;
    EXPECT_EQ(word_hash_problem(hash), std::nullopt);
    EXPECT_EQ(word_hash_form_problem(hash), std::nullopt);
    EXPECT_TRUE(word_matches_hash("kémia"_t, hash));
    // Its UTF-8 bytes are another word, and so is every near miss.
    EXPECT_FALSE(word_matches_hash(Text::from_bytes("k\xC3\xA9mia"), hash));
    for (const Text& other : std::vector<Text>{"kemia"_t, "Kémia"_t, "kémia "_t, "kémi"_t, {}}) {
        EXPECT_FALSE(word_matches_hash(other, hash)) << other.to_utf8();
    }
}

TEST(WordHash, ANewHashIsTheStandardStringAndMatchesOnlyItsWord) {
    Text typed;
    ASSERT_TRUE(text_from_utf8("Győző", typed));
    const std::string hash = hash_word(typed);
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=12288,t=3,p=1$")) << hash;
    EXPECT_EQ(word_hash_problem(hash), std::nullopt);
    EXPECT_EQ(word_hash_form_problem(hash), std::nullopt);
    EXPECT_TRUE(word_matches_hash("Gyözö"_t, hash));  // ő is typed as ö
    EXPECT_FALSE(word_matches_hash("gyözö"_t, hash));
    // A fresh salt each time: the same word never gives the same string.
    EXPECT_NE(hash_word(typed), hash);
}

TEST(WordHash, AWordCheckIsPlainOrHashed) {
    const SettingsWords words(WordCheck::plain("pim"_t), WordCheck::hashed(KEMIA_CP437_HASH));
    EXPECT_TRUE(words.is_restart_word("pim"_t));
    EXPECT_FALSE(words.is_restart_word("kémia"_t));
    EXPECT_TRUE(words.is_quit_word("kémia"_t));
    EXPECT_FALSE(words.is_quit_word("pim"_t));
}

struct BadHash {
    const char* name;
    std::string hash;
    const char* starts;  // how the reason begins
};

class BadHashes : public ::testing::TestWithParam<BadHash> {};

// Refused by the form alone too, with the same reason: the page, which has no libsodium, refuses
// the same settings lines.
TEST_P(BadHashes, AreRefusedWithAReason) {
    const auto problem = word_hash_problem(GetParam().hash);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->starts_with(GetParam().starts)) << *problem;
    EXPECT_EQ(word_hash_form_problem(GetParam().hash), problem);
}

const std::string SALT_AND_HASH =
    "$5TdE+1201woLdnKVV0BFVQ$PyMqE2b8ryYDmWdCMWaOxqljw3+rgxj0B3zwKWOf+u4";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadHashes,
    ::testing::Values(
        BadHash{"empty", "", "is not an Argon2id hash"},
        BadHash{"plain_word", "hoxa", "is not an Argon2id hash"},
        BadHash{"argon2i", "$argon2i$v=19$m=8,t=1,p=1" + SALT_AND_HASH, "is not an Argon2id hash"},
        BadHash{"old_version", "$argon2id$v=16$m=8,t=1,p=1" + SALT_AND_HASH,
                "is not an Argon2id hash"},
        BadHash{"parameters_out_of_order", "$argon2id$v=19$t=1,m=8,p=1" + SALT_AND_HASH,
                "is not an Argon2id hash"},
        BadHash{"no_digest", "$argon2id$v=19$m=8,t=1,p=1$5TdE+1201woLdnKVV0BFVQ",
                "is not an Argon2id hash"},
        BadHash{"not_base64", "$argon2id$v=19$m=8,t=1,p=1$5TdE*1201woLdnKVV0BFVQ$PyMqE2b8ry",
                "is not an Argon2id hash"},
        BadHash{"short_salt", "$argon2id$v=19$m=8,t=1,p=1$5TdE$PyMqE2b8ryYDmWdCMWaOxqljw3",
                "is too short"},
        BadHash{"two_lanes", "$argon2id$v=19$m=8,t=1,p=2" + SALT_AND_HASH, "uses more than one"},
        BadHash{"too_many_passes", "$argon2id$v=19$m=8,t=5,p=1" + SALT_AND_HASH, "is dearer"},
        BadHash{"too_much_memory", "$argon2id$v=19$m=65537,t=1,p=1" + SALT_AND_HASH, "is dearer"},
        BadHash{"memory_below_argon2s_least", "$argon2id$v=19$m=1,t=1,p=1" + SALT_AND_HASH,
                "is not an Argon2id hash"},
        BadHash{"number_with_a_leading_zero", "$argon2id$v=19$m=0008,t=1,p=1" + SALT_AND_HASH,
                "is not an Argon2id hash"},
        // The bits past the last whole byte must be 0, as libsodium reads base64.
        BadHash{"salt_with_loose_bits",
                "$argon2id$v=19$m=8,t=1,p=1$5TdE+1201woLdnKVV0BFVR$PyMqE2b8ryYDmWdCMWaOxqljw3+"
                "rgxj0B3zwKWOf+u4",
                "is not an Argon2id hash"},
        BadHash{"digest_with_loose_bits",
                "$argon2id$v=19$m=8,t=1,p=1$5TdE+1201woLdnKVV0BFVQ$PyMqE2b8ryYDmWdCMWaOxqljw3+"
                "rgxj0B3zwKWOf+u5",
                "is not an Argon2id hash"},
        // Cheaper than every row of the least cost, each by one KiB.
        BadHash{"cheap_enough_to_guess", "$argon2id$v=19$m=8,t=1,p=1" + SALT_AND_HASH,
                "is quicker to guess than this program allows"},
        BadHash{"below_the_least_of_one_pass", "$argon2id$v=19$m=47103,t=1,p=1" + SALT_AND_HASH,
                "is quicker to guess"},
        BadHash{"below_the_least_of_two_passes", "$argon2id$v=19$m=19455,t=2,p=1" + SALT_AND_HASH,
                "is quicker to guess"},
        BadHash{"below_the_least_of_three_passes", "$argon2id$v=19$m=12287,t=3,p=1" + SALT_AND_HASH,
                "is quicker to guess"},
        BadHash{"below_the_least_of_four_passes", "$argon2id$v=19$m=9215,t=4,p=1" + SALT_AND_HASH,
                "is quicker to guess"},
        BadHash{"longer_than_libsodium_reads",
                "$argon2id$v=19$m=8,t=1,p=1$5TdE+1201woLdnKVV0BFVQ$" + std::string(80, 'A'),
                "is not an Argon2id hash"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Each row of the least cost is taken, in both editions' reading, as is the dearest allowed.
TEST(WordHash, EveryLeastCostIsTaken) {
    for (const char* cost :
         {"m=47104,t=1", "m=19456,t=2", "m=12288,t=3", "m=9216,t=4", "m=65536,t=4"}) {
        const std::string hash = "$argon2id$v=19$" + std::string(cost) + ",p=1" + SALT_AND_HASH;
        EXPECT_EQ(word_hash_problem(hash), std::nullopt) << cost;
        EXPECT_EQ(word_hash_form_problem(hash), std::nullopt) << cost;
    }
}

}  // namespace
}  // namespace zumplek
