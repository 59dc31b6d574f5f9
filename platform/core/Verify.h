#pragma once

// Checks that guard memory (a buffer's size, an index, a list changed while it
// is walked) stay on in every build, unlike assert: a failed check logs what
// went wrong and where (once per place), and the caller refuses the call.
//
//     if (!VERIFY(pixels.size() == m_pixels.size(), "SetPixels32 needs exactly width * height pixels"))
//         return;
//
// VERIFY_FATAL is for the few calls that have nothing safe to refuse with
// (a reference to return): it logs and stops the program rather than let it
// read or write outside its memory. assert stays for checks that are merely
// expensive.
#define VERIFY(condition, message) (static_cast<bool>(condition) || ::VerifyFailed(message, __FILE__, __LINE__))
#define VERIFY_FATAL(condition, message) \
    do { \
        if (!static_cast<bool>(condition)) \
            ::VerifyFatal(message, __FILE__, __LINE__); \
    } while (false)

// Logs the failure (the first time at this place) and returns false.
bool VerifyFailed(const char* message, const char* file, int line);
[[noreturn]] void VerifyFatal(const char* message, const char* file, int line);
