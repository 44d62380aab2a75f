// Stands in for the settings dialog program: appends its arguments to $STANDIN_RECORD (a line with
// their count, then one bracketed line each) and, when $STANDIN_ANSWER is set, writes that text to
// the shared settings file as a dialog would on Confirm.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

int main(int argc, char** argv) {
    const char* record = std::getenv("STANDIN_RECORD");
    if (record != nullptr) {
        FILE* file = std::fopen(record, "a");
        if (file == nullptr) return 1;
        std::fprintf(file, "%d\n", argc - 1);
        for (int i = 1; i < argc; ++i) std::fprintf(file, "[%s]\n", argv[i]);
        std::fclose(file);
    }
    const char* answer = std::getenv("STANDIN_ANSWER");
    const char* home = std::getenv("HOME");
    if (answer != nullptr && home != nullptr) {
        const std::string folder = std::string(home) + "/velmora";
        mkdir(folder.c_str(), 0755);
        FILE* file = std::fopen((folder + "/plugin.share").c_str(), "w");
        if (file == nullptr) return 1;
        std::fputs(answer, file);
        std::fclose(file);
    }
    return 0;
}
