/*
 * Hashes a file with SHA-256 through OpenSSL, feeding it block by block into one digest context,
 * and writes the result as hex text; hex is touched only once the digest is complete, so a failed
 * call leaves the caller's string as it was.
 */
#include "FileDigest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // If the context cannot be allocated, bOk starts false: the loop is skipped and the check
    // before EVP_DigestFinal_ex stops at !bOk, so a null context is never used.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool bOk = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 16);
    while (bOk) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        bOk = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!bOk || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        error = "the digest failed";
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int k = 0; k < size; ++k) {
        // High half first: a byte of 171 gives 171 >> 4 = 10, "a", then 171 & 15 = 11, "b".
        hex += kDigits[digest[k] >> 4];
        hex += kDigits[digest[k] & 15];
    }
    return true;
}
