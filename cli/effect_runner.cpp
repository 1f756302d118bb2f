#include "cli/effect_runner.h"

#include "cli/cli_error.h"
#include "cli/module_file.h"
#include "reference_host/reference_host.h"

namespace afterglaze::cli {
namespace {

refhost::PixelDepth HostDepth(int depth) {
    return depth == 16 ? refhost::PixelDepth::Bits16 : refhost::PixelDepth::Bits8;
}

// The host's pixels are alpha, red, green, blue; the tool's red, green, blue, alpha.
refhost::Image ToHost(const Image& image) {
    refhost::Image world(image.width, image.height, HostDepth(image.depth));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint16_t* p = image.Pixel(x, y);
            if (image.depth == 16) {
                world.At16(x, y) = {p[3], p[0], p[1], p[2]};
            } else {
                world.At8(x, y) = {A_u_char(p[3]), A_u_char(p[0]), A_u_char(p[1]), A_u_char(p[2])};
            }
        }
    }
    return world;
}

Image FromHost(const refhost::Image& world, int depth) {
    Image image(world.width(), world.height(), depth);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint16_t* p = image.Pixel(x, y);
            if (depth == 16) {
                const PF_Pixel16& q = world.At16(x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            } else {
                const PF_Pixel8& q = world.At8(x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            }
        }
    }
    return image;
}

class HostedInstance : public EffectInstance {
  public:
    explicit HostedInstance(refhost::Effect& effect) : instance_(effect) {}

    void SetChoice(const std::string& label, const std::string& choice) override {
        instance_.SetChoice(label, choice);
    }

    void SetAccumulation(PF_Fixed value) override {
        // An animated slider changes the value the host passes; a still one is set once.
        if (value == accumulation_) return;
        instance_.SetSlider("Accumulation", value / 65536.0);
        accumulation_ = value;
    }

    Image Render(const Image& input, int frame) override {
        const refhost::Image world = ToHost(input);
        refhost::Image output(input.width, input.height, HostDepth(input.depth));
        instance_.Render(world, output, frame * instance_.timeline().timeStep);
        return FromHost(output, input.depth);
    }

  private:
    refhost::EffectInstance instance_;
    PF_Fixed accumulation_ = -1;
};

class HostedModule : public EffectModule {
  public:
    explicit HostedModule(const std::filesystem::path& path) : effect_(path, host_) {}

    std::unique_ptr<EffectInstance> NewInstance() override {
        return std::make_unique<HostedInstance>(effect_);
    }

    std::vector<std::string> PopupItems(const std::string& label) const override {
        const refhost::ParameterSet& params = effect_.parameters();
        for (PF_ParamIndex i = 1; i < params.Count(); ++i) {
            if (params.Label(i) == label && params.At(i).param_type == PF_Param_POPUP) {
                return params.Choices(i);
            }
        }
        throw CliError("the module has no popup \"" + label + "\"");
    }

  private:
    refhost::HostServices host_;
    refhost::Effect effect_;
};

}  // namespace

std::filesystem::path DefaultModulePath() {
#ifdef _WIN32
    const char* name = "Afterglaze.aex";
#else
    const char* name = "Afterglaze.so";
#endif
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(name) : self.parent_path() / name;
}

std::unique_ptr<EffectModule> LoadEffectModule(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw CliError(path.string() +
                       ": no such effect module; build it, or name one with --module");
    }
    RefuseNonModuleFile(path);
    try {
        return std::make_unique<HostedModule>(path);
    } catch (const refhost::HostError& error) {
        throw CliError(path.string() + ": cannot be used as the effect: " + error.what());
    }
}

}  // namespace afterglaze::cli
