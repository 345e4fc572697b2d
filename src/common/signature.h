// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Detached Ed25519 signatures: the distributor signs each setup program with
// a key of its own, and the client starts only what that key signed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace signature {

inline constexpr size_t PublicKeyBytes = 32;
inline constexpr size_t SecretKeyBytes = 64;
inline constexpr size_t SignatureBytes = 64;

/// A new key pair (raw bytes).
struct KeyPair
{
    std::string publicKey;
    std::string secretKey;
};
KeyPair generate();

/// The signature of message with secretKey (SecretKeyBytes); empty when the
/// key is not one.
std::string sign(std::string_view message, std::string_view secretKey);

/// True when sig is a signature of message by publicKey.
bool verify(std::string_view message, std::string_view sig, std::string_view publicKey);

/// True when sig is a signature of message by any of the keys.
bool verifyAny(std::string_view message, std::string_view sig, const std::vector<std::string> &publicKeys);

} // namespace signature
