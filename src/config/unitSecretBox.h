#pragma once
// Sealing of stored secrets (the account passwords) with a per-user key kept
// outside the settings files. A sealed value is "enc1:" followed by the
// base64 of a random nonce and the authenticated ciphertext
// (libsodium crypto_secretbox).
//
// The key file is 32 random bytes, mode 0600, owned by the user:
// $TIDORA_KEY_FILE when set, else $XDG_CONFIG_HOME (or ~/.config) +
// "/Halbrek Tidora/secret.key". Sealing creates it when it is missing.
// A key file of the wrong size, not a plain file, not the user's, or
// readable by others is refused with a clear error and left alone: making a
// new key would lose every password sealed under the old one.

#include <string>

inline constexpr const char* SealedPrefix = "enc1:";

// The key file in use: the one set by SetSecretKeyFile, else the default.
std::string SecretKeyFile();
std::string DefaultSecretKeyFile();
// For tests and special set-ups; an empty path goes back to the default.
void SetSecretKeyFile(const std::string& path);

bool IsSealedSecret(const std::string& stored);
// "enc1:" + base64(nonce + ciphertext). False with the reason in error.
bool SealSecret(const std::string& clear, std::string& sealed, std::string& error);
// Opens a value that SealSecret made. A missing key file is an error here
// (a new key could not open it). False with the reason in error.
bool OpenSealedSecret(const std::string& sealed, std::string& clear, std::string& error);
