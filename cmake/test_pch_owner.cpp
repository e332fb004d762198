// The program whose build makes the test programs' precompiled headers.
int main()
{
    return 0;
}
