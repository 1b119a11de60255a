/*
 * Turns a scheduler's environment into a checked share index, and fingerprints an input list so
 * that shares of the same list can be recognised. ResolveAutoShard reads the variables through the
 * caller's lookup, settles on one text, then parses and range-checks it; index is written only on
 * success and error only on failure. ListSha256 is independent of it and keeps no state between
 * calls.
 */
#include "ShardList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/evp.h>

const char* const kShardIndexVariables[2] = {"SLURM_ARRAY_TASK_ID", "JOB_COMPLETION_INDEX"};

namespace {

// A whole number of at most nine digits, or -1.
long long WholeNumber(const char* text) {
    const size_t length = std::strlen(text);
    // The span test refuses signs, spaces and points, so "-1" and " 3" both give -1. Nine digits
    // reach at most 999999999, which fits an int as well.
    if (length == 0 || length > 9 || std::strspn(text, "0123456789") != length)
        return -1;
    return std::atoll(text);
}

} // namespace

bool ResolveAutoShard(int count, const std::function<const char*(const char*)>& lookup, int& index,
                      std::string& error) {
    const std::string range = "from 0 to " + std::to_string(count - 1);
    const std::string prefix = "--shard auto/" + std::to_string(count) + ": ";
    const char* found = nullptr;
    const char* value = nullptr;
    for (const char* name : kShardIndexVariables) {
        const char* text = lookup(name);
        if (!text)
            continue;
        // The texts are compared, not the numbers: "3" and "03" count as a disagreement.
        if (value && std::strcmp(value, text) != 0) {
            error = prefix + found + " (" + value + ") and " + name + " (" + text + ") disagree";
            return false;
        }
        if (!value) {
            found = name;
            value = text;
        }
    }
    if (!value) {
        error = prefix + "needs the share's index " + range + " in " + kShardIndexVariables[0] +
                " (a Slurm job array) or " + kShardIndexVariables[1] +
                " (a Kubernetes Indexed Job); neither is set";
        return false;
    }
    const long long k = WholeNumber(value);
    // With count 4, "3" passes, while "4" and "x" (read as -1) are refused.
    if (k < 0 || k >= count) {
        error = prefix + found + " is \"" + value + "\", not a share " + range;
        return false;
    }
    index = static_cast<int>(k);
    return true;
}

std::string ListSha256(const std::vector<std::string>& inputs) {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                     EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return "";
    // The byte after each input keeps the boundaries in the digest: "ab", "c" and "a", "bc" would
    // otherwise hash alike.
    for (const std::string& input : inputs)
        if (EVP_DigestUpdate(context.get(), input.data(), input.size()) != 1 ||
            EVP_DigestUpdate(context.get(), "", 1) != 1)
            return "";
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return "";
    std::string hex;
    // Two hex digits and the terminator; the padding turns 10 into "0a".
    char pair[3];
    for (unsigned int k = 0; k < length; ++k) {
        std::snprintf(pair, sizeof pair, "%02x", digest[k]);
        hex += pair;
    }
    return hex;
}
