/*
 * Holds what export jobs share: it sorts failures and thrown exceptions into one out-of-memory
 * error or a general one, and passes progress and state to the caller's callbacks where they are
 * set.
 */
#include "exporter/exporter/Exporter.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

extern "C" {
#include <libavutil/error.h>
}

namespace vel {

namespace {
const char kExporterErrorDomain[] = "Exporter";
constexpr int kUnexpectedException = 229;
}  // namespace

std::shared_ptr<Error> NewOutOfMemoryError(const std::string& where) { return NewAVError(AVERROR(ENOMEM), where); }

bool IsOutOfMemory(const std::shared_ptr<Error>& error) {
    // The code alone is not enough, as another domain may use the same number. Domains are
    // compared by text, not by address.
    return error && error->code == AVERROR(ENOMEM) && error->domain &&
           std::strcmp(error->domain, kFFmpegErrorDomain) == 0;
}

std::shared_ptr<Error> ErrorOfException(const std::exception_ptr& thrown, const std::string& where) {
    try {
        // bad_alloc and system_error derive from std::exception, so their handlers have to stand
        // before the general one.
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return NewOutOfMemoryError(where);
    } catch (const std::system_error& e) {
        // A thread start fails with EAGAIN when its stack cannot be mapped.
        const int code = e.code().value();
        // An error value has a meaning only within its category.
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category()) {
            if (code == EAGAIN || code == ENOMEM) return NewOutOfMemoryError(where);
        }
        return NewError(kUnexpectedException, kExporterErrorDomain, where + ": " + e.what());
    } catch (const std::exception& e) {
        return NewError(kUnexpectedException, kExporterErrorDomain, where + ": " + e.what());
    } catch (...) {
        return NewError(kUnexpectedException, kExporterErrorDomain, where + ": unknown exception");
    }
}

Exporter::~Exporter() = default;

double Exporter::getProgress() const { return progress.load(); }

void Exporter::setProgress(double x) {
    // Stored first, so a callback that calls getProgress reads the new value.
    progress.store(x);
    if (progressCallback) progressCallback(x);
}

void Exporter::notifyState(State state, const std::shared_ptr<Error>& error) {
    if (stateCallback) stateCallback(state, error);
}

}  // namespace vel
