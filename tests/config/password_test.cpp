/*
 * Tests how account passwords are sealed with a key file before they are stored in the account's
 * ini file, and read back. The fixture points the key file and app paths into a fresh test
 * directory and creates the account folder "home". TearDown clears the key file path again. The
 * tests cover several cases: sealed values start with "enc1:", and each write draws a new nonce.
 * No clear or older-encoded text reaches disk, and the key file is created private. The older form
 * is re-sealed at the next save, and damaged keys or values fail with errors. The last test checks
 * how the default key path follows environment variables.
 */
#include "ConfigTestDir.h"

#include "config/unitAccountSettings.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key file is redirected before any sealing, so no test touches a key outside the test
        // directory.
        SetSecretKeyFile(KeyFile);
        SetAppPaths(Dir.Path);
        fs::create_directories(Dir.Path + "News/home");
        SettingsPath = AccountSettingsFile("home");
    }
    void TearDown() override { SetSecretKeyFile(""); }

    // Every byte of every file under the test directory, the key file's
    // directory included.
    std::string AllFileBytes() const
    {
        std::string all;
        for (auto& entry : fs::recursive_directory_iterator(Dir.Path))
            if (entry.is_regular_file()) all += ReadBytes(entry.path().string()) + '\n';
        return all;
    }
    std::string StoredPassword() const
    {
        // Reads the raw stored value, giving an empty string when the key is absent.
        return cIniFile(SettingsPath).ReadString("Auth", "Password", "");
    }

    cConfigTestDir Dir;
    // Dir is declared before KeyFile, so Dir.File can be used in this initializer. Swapping the
    // two members would call it on an unconstructed Dir.
    std::string KeyFile = Dir.File("config/Halbrek Tidora/secret.key");
    std::string SettingsPath;
    // The secret includes non-ASCII bytes, so the sealing and the leak checks also cover multibyte
    // text.
    const std::string Secret = "s3cr3t-P\xC3\xA4sswort";
};

TEST_F(PasswordTest, SealedRoundTripWithFreshNonceAndNoClearTextOnDisk)
{
    cAccountSettings settings(SettingsPath);
    ASSERT_TRUE(settings.WritePassword(Secret)) << settings.LastError();
    const std::string first = StoredPassword();
    ASSERT_TRUE(settings.WritePassword(Secret));
    const std::string second = StoredPassword();

    // rfind with position 0 tests that the stored value begins with the "enc1:" prefix.
    EXPECT_EQ(first.rfind("enc1:", 0), 0u) << first;
    EXPECT_NE(first, second) << "every sealing draws a new nonce";
    std::string read;
    ASSERT_TRUE(cAccountSettings(SettingsPath).ReadPassword(read));
    EXPECT_EQ(read, Secret);
    EXPECT_FALSE(settings.PasswordInOlderForm());

    // Three forms are searched: the raw secret, its older char-code encoding, and its ASCII head
    // alone. This way even a partial leak is caught.
    const std::string disk = AllFileBytes();
    EXPECT_EQ(disk.find(Secret), std::string::npos);
    EXPECT_EQ(disk.find(EncodeCharCodes(Secret, -1)), std::string::npos);
    EXPECT_EQ(disk.find("s3cr3t"), std::string::npos);
}

TEST_F(PasswordTest, KeyFileIsCreatedPrivateOnFirstSeal)
{
    ASSERT_FALSE(fs::exists(KeyFile));
    ASSERT_TRUE(cAccountSettings(SettingsPath).WritePassword(Secret));
    struct stat st {};
    ASSERT_EQ(stat(KeyFile.c_str(), &st), 0);
    // Masking with 07777 keeps every permission and special bit, so the mode must be exactly 0600.
    // The key is 32 bytes long.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat(Dir.File("config/Halbrek Tidora").c_str(), &st), 0);
    // Masking with 077 leaves only the group and other bits, and none may be set.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the key's directory is private too";
    int files = 0;
    // Every entry in the key's directory is counted, so any leftover file besides the key fails
    // the test.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(Dir.File("config/Halbrek Tidora")))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary key file is left";
}

TEST_F(PasswordTest, OlderFormIsReadAndSealedAtTheNextSave)
{
    const std::string older = EncodeCharCodes(Secret, -1);
    // The older form is the EncodeCharCodes text with -1, written straight into an ini file with
    // CR LF line ends.
    WriteBytes(SettingsPath, "[Auth]\r\nNeeded=1\r\nUserName=joe\r\nPassword=" + older + "\r\n");

    cAccountSettings settings(SettingsPath);
    EXPECT_TRUE(settings.PasswordInOlderForm());
    std::string read;
    ASSERT_TRUE(settings.ReadPassword(read)) << settings.LastError();
    EXPECT_EQ(read, Secret);
    // Only a write converts the value; a read leaves the older form in place.
    EXPECT_EQ(StoredPassword(), older) << "reading alone rewrites nothing";

    ASSERT_TRUE(settings.WritePassword(read));
    EXPECT_FALSE(settings.PasswordInOlderForm());
    EXPECT_EQ(StoredPassword().rfind("enc1:", 0), 0u);
    // After re-sealing, the older encoding appears nowhere on disk, the key file included.
    EXPECT_EQ(AllFileBytes().find(older), std::string::npos);
    ASSERT_TRUE(settings.ReadPassword(read));
    EXPECT_EQ(read, Secret);
    // Re-sealing replaced only the Password value, and the other Auth keys are kept.
    EXPECT_EQ(settings.UserName(), "joe");
}

TEST_F(PasswordTest, EmptyPasswordIsAnEmptyValue)
{
    cAccountSettings settings(SettingsPath);
    ASSERT_TRUE(settings.WritePassword(""));
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_TRUE(cIniFile(SettingsPath).ValueExists("Auth", "Password"));
    // read is seeded with "x" to show that ReadPassword overwrites it with the empty value.
    std::string read = "x";
    EXPECT_TRUE(settings.ReadPassword(read));
    EXPECT_EQ(read, "");
    EXPECT_FALSE(fs::exists(KeyFile)) << "no key is needed for no password";
}

TEST_F(PasswordTest, UnfitKeyFileIsRefusedAndLeftAlone)
{
    // A good seal is made first, so there is a key and a stored value to guard.
    ASSERT_TRUE(cAccountSettings(SettingsPath).WritePassword(Secret));
    const std::string stored = StoredPassword();
    const std::string goodKey = ReadBytes(KeyFile);

    // Each case either widens the key's mode or changes its length by one byte from 32. Reading
    // and writing must both fail, and the error must name the key file's path. Neither the key
    // bytes, its mode nor the stored value may change.
    struct Case {
        const char* name;
        std::string bytes;
        fs::perms mode;
        const char* error;
    } cases[] = {
        {"readable by group", goodKey, fs::perms(0640), "broader than 0600"},
        {"readable by all", goodKey, fs::perms(0644), "broader than 0600"},
        {"too short", goodKey.substr(1), fs::perms(0600), "damaged"},
        {"too long", goodKey + "x", fs::perms(0600), "damaged"},
    };
    for (const Case& c : cases) {
        WriteBytes(KeyFile, c.bytes);
        fs::permissions(KeyFile, c.mode);
        cAccountSettings settings(SettingsPath);
        std::string read;
        EXPECT_FALSE(settings.ReadPassword(read)) << c.name;
        EXPECT_NE(settings.LastError().find(c.error), std::string::npos)
            << c.name << ": " << settings.LastError();
        EXPECT_NE(settings.LastError().find(KeyFile), std::string::npos) << c.name;
        // A write with an unfit key must fail rather than create a replacement key.
        EXPECT_FALSE(settings.WritePassword("new")) << c.name;
        EXPECT_EQ(ReadBytes(KeyFile), c.bytes) << c.name << ": the key file was replaced";
        EXPECT_EQ(fs::status(KeyFile).permissions(), c.mode) << c.name;
        EXPECT_EQ(StoredPassword(), stored) << c.name;
    }

    // Restoring the original bytes and mode shows that the stored value survived every refused
    // attempt and still opens.
    WriteBytes(KeyFile, goodKey);
    fs::permissions(KeyFile, fs::perms(0600));
    std::string read;
    ASSERT_TRUE(cAccountSettings(SettingsPath).ReadPassword(read));
    EXPECT_EQ(read, Secret);
}

TEST_F(PasswordTest, MissingOrOtherKeyGivesAClearErrorAndNoNewKeyOnRead)
{
    ASSERT_TRUE(cAccountSettings(SettingsPath).WritePassword(Secret));
    const std::string goodKey = ReadBytes(KeyFile);
    fs::remove(KeyFile);

    cAccountSettings settings(SettingsPath);
    std::string read;
    EXPECT_FALSE(settings.ReadPassword(read));
    EXPECT_NE(settings.LastError().find("missing"), std::string::npos) << settings.LastError();
    EXPECT_FALSE(fs::exists(KeyFile)) << "reading must not make a key that cannot open it";

    // A 32-byte key with mode 0600 passes the checks on size and mode, but its content does not
    // open the sealed value.
    WriteBytes(KeyFile, std::string(32, '\x07'));
    fs::permissions(KeyFile, fs::perms(0600));
    EXPECT_FALSE(settings.ReadPassword(read));
    EXPECT_NE(settings.LastError().find("cannot be opened"), std::string::npos)
        << settings.LastError();
    // read is left empty when opening fails.
    EXPECT_EQ(read, "");
}

TEST_F(PasswordTest, DamagedStoredValuesAreErrors)
{
    ASSERT_TRUE(cAccountSettings(SettingsPath).WritePassword(Secret));
    std::string sealed = StoredPassword();
    std::string flipped = sealed;
    // Index 10 lies past the 5-character prefix, inside the sealed text. Toggling between 'A' and
    // 'B' changes that character in every case.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

    // The values cover a bare prefix, characters outside base64, a payload too short to be sealed,
    // a tampered payload and a truncated payload. They also include two unprefixed values that
    // fail as the older form. Each must fail with a non-empty error.
    for (const std::string& value :
         {std::string("enc1:"), std::string("enc1:!!!!"), std::string("enc1:QUJD"), flipped,
          sealed.substr(0, sealed.size() - 4), std::string("not,numbers"),
          std::string("99999")}) {
        cIniFile(SettingsPath).WriteString("Auth", "Password", value);
        cAccountSettings settings(SettingsPath);
        std::string read;
        EXPECT_FALSE(settings.ReadPassword(read)) << value;
        EXPECT_FALSE(settings.LastError().empty()) << value;
    }
}

// The expected order of precedence is TIDORA_KEY_FILE, then XDG_CONFIG_HOME, then HOME/.config.
// SetSecretKeyFile overrides even the environment, and setting it to empty returns to the default.
TEST(SecretKeyFileLocation, FollowsTheEnvironment)
{
    const char* savedKey = getenv("TIDORA_KEY_FILE");
    const char* savedXdg = getenv("XDG_CONFIG_HOME");
    // Copies are taken because a pointer from getenv may become invalid after a later setenv or
    // unsetenv.
    const std::string keepKey = savedKey ? savedKey : "", keepXdg = savedXdg ? savedXdg : "";

    unsetenv("TIDORA_KEY_FILE");
    setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
    EXPECT_EQ(DefaultSecretKeyFile(), "/xdg/conf/Halbrek Tidora/secret.key");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSecretKeyFile(), std::string(getenv("HOME")) + "/.config/Halbrek Tidora/secret.key");
    setenv("TIDORA_KEY_FILE", "/tmp/k.key", 1);
    EXPECT_EQ(DefaultSecretKeyFile(), "/tmp/k.key");
    EXPECT_EQ(SecretKeyFile(), "/tmp/k.key");
    SetSecretKeyFile("/elsewhere/k");
    EXPECT_EQ(SecretKeyFile(), "/elsewhere/k");
    SetSecretKeyFile("");

    // Restores both variables to what they were before the test, including their absence.
    savedKey ? setenv("TIDORA_KEY_FILE", keepKey.c_str(), 1) : unsetenv("TIDORA_KEY_FILE");
    savedXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

} // namespace
