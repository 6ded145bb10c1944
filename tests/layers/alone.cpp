// Linked with every object of one library and what that library links: the
// link fails when the library needs anything it does not name.
int main() { return 0; }
