// sorn_ruvu: the pattern board.
int main() { return 0; }
