#include "actions/prism_pack/prism_pack.hpp"

namespace pellaro::actions::prism_pack {

Status install(const ProgressSender&, const InstallInputs&, const std::filesystem::path&,
               CopyProfilePath, GenerateZip, IncludePlix) {
    return fail("The MultiMC/Prism installation is not available yet");
}

}  // namespace pellaro::actions::prism_pack
