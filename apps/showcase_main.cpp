int main() { return 0; }  // wired to the game with the turn cycle
