// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "common/signature.h"

#include <sodium.h>

namespace signature {

namespace {

// Thin wrappers over libsodium's detached Ed25519 signatures. ready initialises the library once
// per process. If that fails, generate returns an empty pair, sign returns an empty string and
// verify returns false. sign and verify also refuse keys and signatures whose sizes differ from
// the declared constants. verifyAny tries each key in order.
bool ready()
{
    // sodium_init returns 0 or 1 on success and -1 on failure; a function-local static runs it
    // only on the first call.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

const unsigned char *bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

} // namespace

KeyPair generate()
{
    KeyPair pair;
    if (!ready())
        return pair;
    pair.publicKey.resize(PublicKeyBytes);
    pair.secretKey.resize(SecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

std::string sign(std::string_view message, std::string_view secretKey)
{
    // The size check comes first because libsodium reads a fixed number of bytes through the raw
    // pointer.
    if (!ready() || secretKey.size() != SecretKeyBytes)
        return {};
    std::string sig(SignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr, bytes(message), message.size(),
                         bytes(secretKey));
    return sig;
}

bool verify(std::string_view message, std::string_view sig, std::string_view publicKey)
{
    if (!ready() || sig.size() != SignatureBytes || publicKey.size() != PublicKeyBytes)
        return false;
    return crypto_sign_verify_detached(bytes(sig), bytes(message), message.size(), bytes(publicKey)) == 0;
}

bool verifyAny(std::string_view message, std::string_view sig, const std::vector<std::string> &publicKeys)
{
    for (const std::string &key : publicKeys) {
        // The loop stops at the first key that verifies; an empty list gives false.
        if (verify(message, sig, key))
            return true;
    }
    return false;
}

} // namespace signature
