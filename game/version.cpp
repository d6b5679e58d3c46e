namespace ql { int gameVersion() { return 1; } }
