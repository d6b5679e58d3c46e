/*
 * Turns a built-in table of emitter settings into jobs that write emitter descriptions as XML or
 * JSON, and jobs that draw the soft white dots used as their textures. particleJobs() only queues
 * the work; files appear when the caller runs the jobs. The extension in a table row selects pex()
 * or json(), whose text goes to writeText(), while texture paths are gathered, freed of duplicates
 * and handed to writeDot(). Each job owns copies of what it needs and none depends on another's
 * output, so their order does not matter.
 */
#include "tools/assetgen/particles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/assetgen/panel.h"
#include "tools/assetgen/raster.h"

namespace assetgen {
namespace fs = std::filesystem;

namespace {

// One emitter, in the fields both the ".pex" and the JSON form carry.
struct Emitter {
    // The table below fills these fields by position, so inserting or moving one shifts the values
    // of every row.
    const char* file;     // ".pex" or ".json", relative to the resource folder
    const char* texture;  // picture the emitter draws, relative to the resource folder
    int maxParticles = 40;
    double duration = -1;
    double lifespan = 1.2, lifespanVar = 0.4;
    double angle = 270, angleVar = 30;  // 270: up
    double speed = 60, speedVar = 20;
    double gravityY = 0;
    // Spread of the start position around the source, which pex() fixes at 0, 0.
    double varX = 10, varY = 10;
    // Only the start size has a variance; both formats write endSize without one.
    double size = 24, sizeVar = 8, endSize = 8;
    // Start and finish share the red, green and blue values. The finish alpha is written as 0, so
    // particles keep their hue and fade from a to nothing.
    float r = 1, g = 1, b = 1, a = 1;
    // Selects the destination blend factor: 1 (GL_ONE) adds light to what lies behind, 771
    // (GL_ONE_MINUS_SRC_ALPHA) is ordinary transparency.
    bool additive = false;
};

// Values follow the field order of Emitter. In the first row 20 is maxParticles, -1 the duration,
// 1.0 and 0.3 the lifespan and its variance, 270 and 180 the angle and its variance. File paths
// must be unique, since each row queues its own write; textures may repeat, as in the tree_blocker
// rows.
const Emitter kEmitters[] = {
    {"res/particle/cloth_vip/cloth_vip_1.pex",
     "res/particle/cloth_vip/cloth_vip_1.png",
     20,
     -1,
     1.0,
     0.3,
     270,
     180,
     20,
     8,
     0,
     30,
     30,
     12,
     4,
     2,
     1.0f,
     0.9f,
     0.4f,
     1,
     true},
    {"res/particle/cloth_vip/cloth_vip_2.pex",
     "res/particle/cloth_vip/cloth_vip_2.png",
     20,
     -1,
     1.0,
     0.3,
     270,
     180,
     20,
     8,
     0,
     30,
     30,
     12,
     4,
     2,
     0.6f,
     0.9f,
     1.0f,
     1,
     true},
    {"res/particle/cloth_vip/cloth_vip_3.pex",
     "res/particle/cloth_vip/cloth_vip_3.png",
     20,
     -1,
     1.0,
     0.3,
     270,
     180,
     20,
     8,
     0,
     30,
     30,
     12,
     4,
     2,
     1.0f,
     0.6f,
     0.9f,
     1,
     true},
    {"res/particle/tree_blocker/tree.pex",
     "res/particle/tree_blocker/texture.png",
     60,
     -1,
     1.6,
     0.5,
     270,
     40,
     80,
     30,
     30,
     60,
     10,
     28,
     10,
     6,
     1.0f,
     0.95f,
     0.6f,
     1,
     true},
    {"res/particle/tree_blocker/tree_5.pex",
     "res/particle/tree_blocker/texture.png",
     90,
     -1,
     1.8,
     0.5,
     270,
     50,
     100,
     30,
     30,
     90,
     12,
     32,
     10,
     6,
     1.0f,
     0.85f,
     0.4f,
     1,
     true},
    {"res/particle/tree_blocker/tree_off.pex",
     "res/particle/tree_blocker/texture.png",
     120,
     6,
     2.0,
     0.6,
     270,
     80,
     140,
     40,
     60,
     300,
     20,
     30,
     10,
     4,
     1.0f,
     1.0f,
     0.8f,
     1,
     true},
    {"res/particle/rain/rain.pex",
     "res/particle/rain/rain.png",
     150,
     -1,
     1.6,
     0.2,
     110,
     5,
     700,
     60,
     0,
     500,
     20,
     12,
     4,
     12,
     0.7f,
     0.8f,
     1.0f,
     0.8f,
     false},
    {"res/particle/firefly/firefly.pex",
     "res/particle/firefly/firefly.png",
     30,
     -1,
     3.0,
     1.0,
     0,
     360,
     20,
     10,
     0,
     380,
     500,
     14,
     6,
     10,
     0.9f,
     1.0f,
     0.4f,
     1,
     true},
    {"res/particle/box/boxpart.pex",
     "res/particle/box/boxpart.png",
     40,
     0.6,
     0.8,
     0.3,
     270,
     60,
     220,
     60,
     300,
     20,
     10,
     20,
     8,
     4,
     1.0f,
     0.8f,
     0.3f,
     1,
     true},
    {"res/particle/btn/sub.pex",
     "res/particle/btn/sub.png",
     24,
     -1,
     1.0,
     0.3,
     0,
     360,
     30,
     10,
     0,
     120,
     20,
     14,
     6,
     2,
     1.0f,
     0.9f,
     0.3f,
     1,
     true},
    {"res/blockers/particle/p2.pex",
     "res/blockers/particle/texture1.png",
     30,
     0.5,
     0.9,
     0.3,
     300,
     30,
     260,
     60,
     600,
     10,
     10,
     22,
     8,
     14,
     1.0f,
     1.0f,
     1.0f,
     1,
     false},
    {"res/particle/smoke.json",
     "res/particle/smoke.png",
     30,
     -1,
     1.4,
     0.4,
     270,
     25,
     40,
     15,
     0,
     20,
     6,
     30,
     10,
     60,
     0.95f,
     0.95f,
     0.95f,
     0.7f,
     false},
    {"res/particle/drum.json",
     "res/particle/drum.png",
     40,
     0.3,
     0.7,
     0.2,
     270,
     40,
     320,
     80,
     500,
     30,
     4,
     22,
     8,
     6,
     1.0f,
     0.8f,
     0.3f,
     1,
     true},
    {"res/blockers/particle/fog_blocker.json",
     "res/blockers/particle/fog.png",
     24,
     0.6,
     1.2,
     0.4,
     270,
     60,
     60,
     20,
     0,
     30,
     10,
     60,
     20,
     100,
     0.9f,
     0.9f,
     0.9f,
     0.8f,
     false},
};

// Replaces any existing file and creates missing folders first. Binary mode keeps the line ends as
// plain "\n" on every platform.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Catches a failed open too: the stream is then already in a failed state and the output above
    // does nothing.
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

// Builds the XML through three small helpers, for single values, x/y pairs and colours. Numbers
// use the stream's default six significant digits, so 1.0 comes out as 1 and 0.95f as 0.95. Names
// are inserted without escaping, so they must not contain XML special characters.
std::string pex(const Emitter& e) {
    std::ostringstream o;
    auto v = [&](const char* k, double x) { o << "  <" << k << " value=\"" << x << "\"/>\n"; };
    auto xy = [&](const char* k, double x, double y) {
        o << "  <" << k << " x=\"" << x << "\" y=\"" << y << "\"/>\n";
    };
    auto c = [&](const char* k, float r, float g, float b, float a) {
        o << "  <" << k << " red=\"" << r << "\" green=\"" << g << "\" blue=\"" << b
          << "\" alpha=\"" << a << "\"/>\n";
    };
    o << "<?xml version=\"1.0\"?>\n<particleEmitterConfig>\n";
    // Only the file name is written, unlike json(), which keeps the whole path. Each ".pex" row in
    // the table therefore has its texture in the emitter's own folder.
    o << "  <texture name=\"" << fs::path(e.texture).filename().string() << "\"/>\n";
    xy("sourcePosition", 0, 0);
    xy("sourcePositionVariance", e.varX, e.varY);
    v("speed", e.speed);
    v("speedVariance", e.speedVar);
    v("particleLifeSpan", e.lifespan);
    v("particleLifespanVariance", e.lifespanVar);
    v("angle", e.angle);
    v("angleVariance", e.angleVar);
    xy("gravity", 0, e.gravityY);
    v("radialAcceleration", 0);
    v("tangentialAcceleration", 0);
    c("startColor", e.r, e.g, e.b, e.a);
    c("startColorVariance", 0, 0, 0, 0);
    c("finishColor", e.r, e.g, e.b, 0);
    c("finishColorVariance", 0, 0, 0, 0);
    v("maxParticles", e.maxParticles);
    v("startParticleSize", e.size);
    v("startParticleSizeVariance", e.sizeVar);
    v("finishParticleSize", e.endSize);
    v("duration", e.duration);
    v("emitterType", 0);
    v("blendFuncSource", 770);
    // Paired with source factor 770 (GL_SRC_ALPHA), so alpha fades particles in both blend modes.
    v("blendFuncDestination", e.additive ? 1 : 771);
    o << "</particleEmitterConfig>\n";
    return o.str();
}

// Writes the same settings as flat keys, with pairs split into keys ending in x and y. Source
// position, radial and tangential acceleration and colour variances, which pex() writes as zeros,
// are left out. As in pex(), strings are not escaped.
std::string json(const Emitter& e) {
    std::ostringstream o;
    o << "{\n  \"textureFileName\": \"" << e.texture << "\",\n"
      << "  \"emitterType\": 0,\n  \"maxParticles\": " << e.maxParticles
      << ",\n  \"duration\": " << e.duration << ",\n  \"sourcePositionVariancex\": " << e.varX
      << ",\n  \"sourcePositionVariancey\": " << e.varY
      << ",\n  \"particleLifespan\": " << e.lifespan
      << ",\n  \"particleLifespanVariance\": " << e.lifespanVar << ",\n  \"angle\": " << e.angle
      << ",\n  \"angleVariance\": " << e.angleVar << ",\n  \"speed\": " << e.speed
      << ",\n  \"speedVariance\": " << e.speedVar
      << ",\n  \"gravityx\": 0,\n  \"gravityy\": " << e.gravityY
      << ",\n  \"startParticleSize\": " << e.size
      << ",\n  \"startParticleSizeVariance\": " << e.sizeVar
      << ",\n  \"finishParticleSize\": " << e.endSize << ",\n  \"startColorRed\": " << e.r
      << ",\n  \"startColorGreen\": " << e.g << ",\n  \"startColorBlue\": " << e.b
      << ",\n  \"startColorAlpha\": " << e.a << ",\n  \"finishColorRed\": " << e.r
      << ",\n  \"finishColorGreen\": " << e.g << ",\n  \"finishColorBlue\": " << e.b
      << ",\n  \"finishColorAlpha\": 0,\n  \"blendFuncSource\": 770,\n"
      << "  \"blendFuncDestination\": " << (e.additive ? 1 : 771) << "\n}\n";
    return o.str();
}

// A soft round dot, white at the centre (emitters colour it), fading out to the rim.
void writeDot(const fs::path& file, int size) {
    // Each call writes two pictures, the plain one and an "@2x" one with doubled sides: size 32
    // gives 32x32 and 64x64.
    for (int scale : {1, 2}) {
        const int n = size * scale;
        Image img(n, n);
        // The middle in pixel indices; for an even n it falls between two pixels (15.5 for 32),
        // which keeps the dot symmetric.
        const double c = (n - 1) / 2.0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Distance in units of the radius. For n 32, pixel (15, 15) has d of about 0.044
                // and alpha 238, while a corner pixel has about 1.37 and stays transparent.
                const double d = std::hypot(x - c, y - c) / (n / 2.0);
                // The test also keeps a negative base away from pow(), which would return NaN for
                // the exponent 1.5.
                const double a = d >= 1 ? 0 : std::pow(1 - d, 1.5);
                uint8_t* p = &img.px[(size_t(y) * size_t(n) + size_t(x)) * 4];
                // Transparent pixels are white as well, so smooth scaling at the rim does not mix
                // in a dark colour.
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(a * 255 + 0.5);  // NOLINT(bugprone-incorrect-roundings): a >= 0
            }
        }
        fs::path f = file;
        if (scale == 2)
            f.replace_filename(file.stem().string() + "@2x" + file.extension().string());
        writePng(img, f);
    }
}

}  // namespace

void particleJobs(const fs::path& out, std::vector<std::function<void()>>& jobs) {
    std::vector<std::string> textures;
    for (const Emitter& e : kEmitters) {
        const fs::path file = out / e.file;
        const bool isJson = fs::path(e.file).extension() == ".json";
        // Captures are copies because the job runs after this loop's variables are gone.
        jobs.push_back([file, e, isJson] { writeText(file, isJson ? json(e) : pex(e)); });
        textures.push_back(e.texture);
    }
    // Further textures that are written whether or not a table row names them; texture1.png is in
    // both sets.
    textures.push_back("res/particle/rain/snow.png");
    for (int n = 1; n <= 20; ++n)
        textures.push_back("res/blockers/particle/texture" + std::to_string(n) + ".png");
    // unique() removes only adjacent duplicates, hence the sort. Without this step
    // tree_blocker/texture.png would be queued three times and texture1.png twice. The 35
    // collected paths shrink to 32.
    std::sort(textures.begin(), textures.end());
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    for (const auto& t : textures) jobs.push_back([f = out / t] { writeDot(f, 32); });
}

}  // namespace assetgen
