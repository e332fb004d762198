/*
 * Subcommands register themselves into a table during static initialisation. main loads the UI
 * language, then passes the remaining arguments to the first registered command whose name equals
 * argv[1].
 */
#include "app/start_directory.h"
#include "app/ui_text.h"
#include "veskctl/veskctl_command.h"

#include <cstdio>
#include <cstring>

namespace
{

std::vector<VeskctlCommand> &CommandTable()
{
    // Built on first use, so registrations from other files' static initialisers find the table
    // constructed, whatever order those files initialise in.
    static std::vector<VeskctlCommand> s_vCommands;
    return s_vCommands;
}

void PrintUsage(FILE *pOut)
{
    fprintf(pOut, "usage: veskctl COMMAND [ARGS...]\n\ncommands:\n");
    for (const VeskctlCommand &tCommand : VeskctlCommands())
        fprintf(pOut, "  %s\n", tCommand.pszUsage);
}

} // namespace

bool RegisterVeskctlCommand(const VeskctlCommand &tCommand)
{
    CommandTable().push_back(tCommand);
    return true;
}

const std::vector<VeskctlCommand> &VeskctlCommands()
{
    return CommandTable();
}

int main(int argc, char **argv)
{
    // The operator's texts the commands print follow the locale; their data
    // (JSON keys and values, file names) stays as it is.
    LoadUiLanguage(ChooseUiLanguage(UI_LANG_AUTO), ProgramFolder());
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        // Without a command, usage goes to stderr with exit code 2. An explicit --help or -h
        // prints it to stdout and succeeds.
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Duplicate names are not rejected, and the first one registered wins.
    for (const VeskctlCommand &tCommand : VeskctlCommands()) {
        if (strcmp(argv[1], tCommand.pszName) == 0)
            return tCommand.pfnRun(std::vector<std::string>(argv + 2, argv + argc));
    }
    fprintf(stderr, "veskctl: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
