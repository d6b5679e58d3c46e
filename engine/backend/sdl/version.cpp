// placeholder until the SDL backend lands
namespace eng { int sdlBackendVersion() { return 1; } }
