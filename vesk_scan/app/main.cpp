/*
 * Runs the whole program through CVeskOperatorApp and returns its exit code.
 */
#include "app/operator_app.h"

int main(int argc, char **argv)
{
    CVeskOperatorApp app(argc, argv);
    app.InitInstance();
    return app.GetExitCode();
}
