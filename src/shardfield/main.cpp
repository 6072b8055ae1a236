// The entry point. Start-up, the state file and the title/game alternation are wired in
// here as they are built.
int main()
{
    return 0;
}
