// An NSS module of the tests' own, built once for each answer it gives: a source that
// cannot be reached, one that asks to be asked again, one that has no entries, and
// one that has an entry of every name asked for, one whose entry of every name needs a
// buffer of 64 KiB, and one whose entries fit no buffer at all.
#include <grp.h>
#include <nss.h>
#include <pwd.h>

#include <cerrno>
#include <cstring>

#define ZEP_NSS_JOIN(a, b, c) a##b##c
#define ZEP_NSS_FUNCTION(service, what) ZEP_NSS_JOIN(_nss_, service, what)

namespace {

nss_status Answer(const char* name, int* error) {
#if defined(ZEP_NSS_UNAVAIL)
    (void)name;
    // As a module whose daemon is not there says it.
    *error = ENOENT;
    return NSS_STATUS_UNAVAIL;
#elif defined(ZEP_NSS_ERANGE)
    (void)name;
    (void)error;
    // As some modules say it: in errno alone, which glibc hands them as error.
    errno = ERANGE;
    return NSS_STATUS_TRYAGAIN;
#elif defined(ZEP_NSS_TRYAGAIN)
    (void)name;
    *error = EAGAIN;
    return NSS_STATUS_TRYAGAIN;
#elif defined(ZEP_NSS_FOUND) || defined(ZEP_NSS_LARGE)
    (void)name;
    (void)error;
    return NSS_STATUS_SUCCESS;
#else
    (void)name;
    (void)error;
    return NSS_STATUS_NOTFOUND;
#endif
}

char kEmpty[] = "";
[[maybe_unused]] char kName[] = "zepfound-user";
constexpr size_t kLargeEntry = 65536;

// The entry's name: the one asked for, written into the caller's buffer when the entry
// is a large one. False when that buffer is too small.
bool NameInto(const char* name, char* buffer, size_t size, char*& entryName, int* error) {
#if defined(ZEP_NSS_LARGE)
    if (size < kLargeEntry) {
        *error = ERANGE;
        return false;
    }
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = 0;
    entryName = buffer;
#else
    (void)name, (void)buffer, (void)size, (void)error;
    entryName = kName;
#endif
    return true;
}

}  // namespace

extern "C" {

nss_status ZEP_NSS_FUNCTION(ZEP_NSS_SERVICE, _getpwnam_r)(const char* name, passwd* entry,
                                                          char* buffer, size_t size, int* error) {
    char* entryName = nullptr;
    const nss_status status = Answer(name, error);
    if (status != NSS_STATUS_SUCCESS) return status;
    if (!NameInto(name, buffer, size, entryName, error)) return NSS_STATUS_TRYAGAIN;
    *entry = {entryName, kEmpty, 30000, 30000, kEmpty, kEmpty, kEmpty};
    return status;
}

nss_status ZEP_NSS_FUNCTION(ZEP_NSS_SERVICE, _getgrnam_r)(const char* name, group* entry,
                                                          char* buffer, size_t size, int* error) {
    char* entryName = nullptr;
    const nss_status status = Answer(name, error);
    if (status != NSS_STATUS_SUCCESS) return status;
    if (!NameInto(name, buffer, size, entryName, error)) return NSS_STATUS_TRYAGAIN;
    *entry = {entryName, kEmpty, 30000, nullptr};
    return status;
}
}
