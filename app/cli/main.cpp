#include <cstdio>
int main() { std::puts("tessarion-cli"); return 0; }
