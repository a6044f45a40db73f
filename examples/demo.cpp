// Demo session of the modeller family: builds a model with the libraries and reports what it did.
#include <cstdio>

int main() {
    std::printf("modeller demo: nothing to build yet\n");
    return 0;
}
