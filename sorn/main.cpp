// sorn: the game bridge.
int main() { return 0; }
