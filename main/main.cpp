/*
 * Parses the command line and environment into options, then prints the usage text or runs the
 * game with them.
 */
#include "content/scene/SceneBuilder.h"
#include "platform/run/GameHost.h"
#include "platform/run/Options.h"

#include <cstdio>
#include <variant>

int main(int argc, char** argv)
{
    auto parsed = ParseOptions(argc, argv, Environment::FromProcess());
    if (auto* error = std::get_if<OptionsError>(&parsed)) {
        std::fprintf(stderr, "colour-meadow: %s\n\n%s", error->message.c_str(), UsageText().c_str());
        return 2;
    }
    // std::get would throw on an error result, so the return above must come first.
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::printf("%s", UsageText().c_str());
        return 0;
    }
    return RunGame(options, BuildScene);
}
