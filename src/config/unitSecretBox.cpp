/*
 * Seals and opens stored passwords with a per-user symmetric key. Sealing starts libsodium, reads
 * the key file or creates it when absent, encrypts under a fresh random nonce and stores prefix
 * plus base64 of nonce, MAC and ciphertext. Opening validates and decodes the value first, then
 * reads the existing key only, never creating one, and authenticates before returning the text.
 * Key bytes live in cKey, which wipes them on destruction. The key file path is process-wide state
 * guarded by a mutex, so tests may redirect it while other threads seal or open.
 */
#include "config/unitSecretBox.h"

#include "model/unitUtils.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr size_t NonceSize = crypto_secretbox_NONCEBYTES;
// With crypto_secretbox these are 32, 24 and 16 bytes, so an empty password still seals to a
// 40-byte box.
constexpr size_t MacSize = crypto_secretbox_MACBYTES;
// A stored password is short; this bounds what a damaged file can make us decode.
constexpr size_t MaxSealedText = 4096;

// Guards KeyFileOverride, which SetSecretKeyFile may change while another thread asks for the
// path.
std::mutex KeyFileLock;
std::string KeyFileOverride;

// The key, wiped from memory when it goes out of scope.
struct cKey {
    unsigned char Bytes[KeySize];
    // Copying is deleted so no second, unwiped copy of the key bytes can exist.
    cKey() = default;
    cKey(const cKey&) = delete;
    cKey& operator=(const cKey&) = delete;
    ~cKey() { sodium_memzero(Bytes, sizeof Bytes); }
};

std::string ErrnoText() { return std::strerror(errno); }

bool InitSodium(std::string& error)
{
    // The static makes sodium_init run once per process, even when several threads reach it
    // together; a failure is remembered and reported on every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready) error = "The encryption library could not be started";
    return ready;
}

// Makes the directory and any missing parents, private to the user.
bool MakeDirectories(const std::string& dir, std::string& error)
{
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) return true;
    const std::string parent = DirectoryOf(dir);
    // The recursion stops at the root, where DirectoryOf returns the path itself, or at "." for a
    // relative path. Missing parents are created first, so "a/b/c" makes a, then b, then c.
    if (parent != dir && parent != "." && !MakeDirectories(parent, error)) return false;
    // EEXIST counts as success because another process may create the same directory between the
    // stat and the mkdir.
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
    error = "Unable to create the directory " + dir + " (" + ErrnoText() + ")";
    return false;
}

bool CheckKeyFile(int fd, const std::string& path, std::string& error)
{
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names a moment later.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = "Unable to read the key file " + path + " (" + ErrnoText() + ")";
    } else if (!S_ISREG(st.st_mode)) {
        error = "The key file " + path + " is not a plain file";
    } else if (st.st_uid != geteuid()) {
        error = "The key file " + path + " belongs to another user";
    } else if ((st.st_mode & 0177) != 0) {
        error = "The key file " + path +
                " has permissions broader than 0600; allow only its owner to read and write it "
                "(chmod 600) and try again";
    } else if (st.st_size != static_cast<off_t>(KeySize)) {
        error = "The key file " + path + " is damaged (it must hold exactly " +
                std::to_string(KeySize) + " bytes); stored passwords cannot be opened";
    }
    // The chain leaves error empty only when every check passed, so its emptiness is the result.
    return error.empty();
}

// Reads the existing key file; false with error when it is missing or unfit.
bool ReadKey(const std::string& path, cKey& key, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? "The key file " + path +
                                      " is missing, so the stored password cannot be "
                                      "opened; enter the password again"
                                : "Unable to read the key file " + path + " (" + ErrnoText() + ")";
        return false;
    }
    bool ok = CheckKeyFile(fd, path, error);
    // A short read also fails here, though the size check makes it unlikely; the key is used only
    // when all 32 bytes arrived.
    if (ok && read(fd, key.Bytes, KeySize) != static_cast<ssize_t>(KeySize)) {
        error = "Unable to read the key file " + path + " (" + ErrnoText() + ")";
        ok = false;
    }
    close(fd);
    return ok;
}

// A new key is written to a temporary file and linked into place, so two
// programs creating it at once both end up with the same complete key.
bool CreateKey(const std::string& path, std::string& error)
{
    if (!MakeDirectories(DirectoryOf(path), error)) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "Unable to create the key file " + path + " (" + ErrnoText() + ")";
        return false;
    }
    cKey key;
    // The key is written under a unique temporary name first, so no reader ever sees the final
    // path with fewer than 32 bytes.
    randombytes_buf(key.Bytes, KeySize);
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              write(fd, key.Bytes, KeySize) == static_cast<ssize_t>(KeySize) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    // link refuses to replace an existing file; on EEXIST another program won the race and its key
    // is kept, and the caller then reads that one.
    if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    if (!ok) error = "Unable to create the key file " + path + " (" + ErrnoText() + ")";
    // The temporary name is removed on every path, success or failure, since the key now lives
    // under the final name or not at all.
    unlink(temp.c_str());
    return ok;
}

bool ReadOrCreateKey(cKey& key, std::string& error)
{
    const std::string path = SecretKeyFile();
    struct stat st {};
    // Only a missing file is created. A stat failing for any other reason falls through to
    // ReadKey, which reports it, so a present but unfit key is never replaced.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT && !CreateKey(path, error)) return false;
    return ReadKey(path, key, error);
}

std::string ToBase64(const std::vector<unsigned char>& bytes)
{
    // ENCODED_LEN includes the terminating NUL that sodium_bin2base64 writes, so the string is
    // trimmed to the text before it at the next step.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool FromBase64(const std::string& text, std::vector<unsigned char>& bytes)
{
    // Decoded bytes never outnumber the base64 characters, so text.size() is enough room; the
    // vector is cut to the decoded length afterwards.
    bytes.resize(text.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    bytes.resize(length);
    return true;
}

} // namespace

std::string DefaultSecretKeyFile()
{
    // An empty TIDORA_KEY_FILE is ignored like an unset one.
    if (const char* env = std::getenv("TIDORA_KEY_FILE"); env && *env) return env;
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, and HOME is tried instead. With neither, the path is
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/Halbrek Tidora/secret.key";
}

std::string SecretKeyFile()
{
    std::lock_guard guard(KeyFileLock);
    return KeyFileOverride.empty() ? DefaultSecretKeyFile() : KeyFileOverride;
}

void SetSecretKeyFile(const std::string& path)
{
    std::lock_guard guard(KeyFileLock);
    KeyFileOverride = path;
}

bool IsSealedSecret(const std::string& stored)
{
    // compare on a shorter string compares fewer characters and so never matches, so "enc" alone
    // is not sealed.
    return stored.compare(0, std::strlen(SealedPrefix), SealedPrefix) == 0;
}

bool SealSecret(const std::string& clear, std::string& sealed, std::string& error)
{
    cKey key;
    if (!InitSodium(error) || !ReadOrCreateKey(key, error)) return false;
    // Layout: 24 nonce bytes, then the 16-byte MAC and ciphertext from crypto_secretbox_easy. For
    // an 8-byte password that is 48 bytes, 64 base64 characters and 69 with the prefix.
    std::vector<unsigned char> box(NonceSize + MacSize + clear.size());
    randombytes_buf(box.data(), NonceSize);
    crypto_secretbox_easy(box.data() + NonceSize,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(),
                          box.data(), key.Bytes);
    sealed = SealedPrefix + ToBase64(box);
    return true;
}

bool OpenSealedSecret(const std::string& sealed, std::string& clear, std::string& error)
{
    std::vector<unsigned char> box;
    // std::min keeps substr from throwing on input shorter than the prefix; such input then fails
    // the IsSealedSecret test.
    const std::string text = sealed.substr(std::min(sealed.size(), std::strlen(SealedPrefix)));
    // The value is checked before the key is read, so a damaged value is reported as such even
    // when the key file is missing. 4096 base64 characters decode to at most 3072 bytes.
    if (!IsSealedSecret(sealed) || text.size() > MaxSealedText || !FromBase64(text, box) ||
        box.size() < NonceSize + MacSize) {
        error = "The stored password is damaged; enter the password again";
        return false;
    }
    cKey key;
    // ReadKey rather than ReadOrCreateKey: a new key could never open this value and would lose
    // every other sealed password.
    if (!InitSodium(error) || !ReadKey(SecretKeyFile(), key, error)) return false;
    std::vector<unsigned char> plain(box.size() - NonceSize - MacSize);
    // The MAC is checked before anything is written to plain, so a wrong key or altered bytes fail
    // here and no garbage text is returned.
    if (crypto_secretbox_open_easy(plain.data(), box.data() + NonceSize, box.size() - NonceSize,
                                   box.data(), key.Bytes) != 0) {
        error = "The stored password cannot be opened with the key in " + SecretKeyFile() +
                " (a different key, or a damaged value); enter the password again";
        return false;
    }
    clear.assign(plain.begin(), plain.end());
    // Only the temporary buffer is wiped; the caller owns the copy in clear.
    sodium_memzero(plain.data(), plain.size());
    return true;
}
