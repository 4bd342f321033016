/*
 * Looks up the bound service on each call, so one installed later takes effect; while none is
 * bound, a fallback declines the question.
 */
#include "platform/InputQueryService.h"

#include "platform/Services.h"

namespace lu::platform {
namespace {

class THeadlessInputQueries final : public IInputQueryService {
public:
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

THeadlessInputQueries gHeadlessQueries;

} // namespace

IInputQueryService& InputQueries() {
    IInputQueryService* s = PlatformServices().InputQueries.Get();
    return s ? *s : gHeadlessQueries;
}

} // namespace lu::platform
