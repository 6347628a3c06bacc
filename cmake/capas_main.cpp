// Links one layer whole with only the layers before it; never run.
int main() { return 0; }
