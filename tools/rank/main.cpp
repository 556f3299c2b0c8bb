// haoma-rank: ranks a list of candidate numbers by their reading, best first.
#include "tools/rank/RankCommand.h"

int main(int argc, char **argv)
{
    return RankMain(argc, argv);
}
