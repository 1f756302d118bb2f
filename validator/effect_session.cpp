/*
 * Owns a reference host and the effect loaded into it. The host is made first because the effect
 * is given a reference to it, and it is destroyed last.
 */
#include "validator/effect_session.h"

namespace afterglaze::validator {

EffectSession::EffectSession(const std::filesystem::path& module)
    : host_(std::make_unique<refhost::HostServices>()),
      effect_(std::make_unique<refhost::Effect>(module, *host_)) {}

std::optional<std::string> EffectSession::Close() {
    try {
        effect_->Close();
    } catch (const refhost::HostError& error) {
        return error.what();
    } catch (...) {
        return "an exception escaped MainEntry for PF_Cmd_GLOBAL_SETDOWN (3)";
    }
    return std::nullopt;
}

}  // namespace afterglaze::validator
