// placeholder so the library has a source until the engine core lands
namespace eng { int engineVersion() { return 1; } }
