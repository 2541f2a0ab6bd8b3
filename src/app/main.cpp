#include "app/player_app.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "resources/resources.h"

int main(int argc, char **argv)
{
    SetCommandLine(argc, argv);
    if (!StartWindowSystem(argc, argv))
        return 1;
    RegisterResources(&ProgramResources());
    return FinishWindowSystem(SonabarMain());
}
