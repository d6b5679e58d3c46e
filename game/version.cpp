namespace ql {
int gameVersion() { return 1; }
}  // namespace ql
