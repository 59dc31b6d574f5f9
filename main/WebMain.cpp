#include "content/scene/SceneBuilder.h"
#include "platform/core/Log.h"
#include "platform/run/Options.h"
#include "platform/web/BrowserHost.h"
#include "platform/web/BrowserPage.h"

#include <sstream>
#include <string>
#include <variant>
#include <vector>

// The browser's entry point: the page's query string stands in for the
// command line (?seed=7&offline), and the page drives the frames after main
// returns.
int main()
{
    std::vector<std::string> words {"colour-meadow"};
    std::istringstream query(BrowserPage::QueryOptions());
    for (std::string word; query >> word;)
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    auto parsed = ParseOptions(static_cast<int>(argv.size()), argv.data(), Environment::FromProcess());
    Options options;
    if (auto* error = std::get_if<OptionsError>(&parsed))
        Debug::Log("Ignoring the page's options: " + error->message);
    else
        options = std::get<Options>(parsed);
    RunGameInBrowser(options, BuildScene);
    return 0;
}
