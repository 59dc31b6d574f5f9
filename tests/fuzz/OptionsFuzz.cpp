// A command line: the input split at newlines into arguments (the first is
// the program's name); any line-up is either options or one clear error.
#include "platform/run/Options.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words {"colour-meadow"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    Environment env;
    auto result = ParseOptions(static_cast<int>(words.size()), argv.data(), env);
    (void)result;
    return 0;
}
