#include "virtual_scene.h"

#include <cmath>
#include <limits>

namespace
{

// Blue, green, red as stored by the image writers.
constexpr Vec3 ROOM_WALL[] = {{0.55, 0.74, 0.86}, {0.62, 0.85, 0.66}, {0.88, 0.72, 0.55}, {0.52, 0.60, 0.90}};
constexpr Vec3 ROOM_FLOOR_A[] = {{0.20, 0.36, 0.55}, {0.85, 0.85, 0.85}, {0.55, 0.45, 0.40}, {0.22, 0.32, 0.70}};
constexpr Vec3 ROOM_FLOOR_B[] = {{0.15, 0.28, 0.45}, {0.15, 0.15, 0.15}, {0.45, 0.38, 0.35}, {0.30, 0.45, 0.80}};
constexpr Vec3 FACADE = {0.60, 0.60, 0.62};
constexpr Vec3 CEILING = {0.90, 0.92, 0.92};
constexpr Vec3 FRAME = {0.10, 0.22, 0.35};
constexpr Vec3 SKIRTING = {0.25, 0.25, 0.28};
constexpr double FOOTPRINT_X = 12.0, FOOTPRINT_Y = 8.0;

Vec3 Scale(const Vec3 &c, double k)
{
    return {c.x * k, c.y * k, c.z * k};
}

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Pictures hang on the walls every 2.5 m; each gets a colour of its own.
bool PictureAt(double s, double z, Vec3 &tColor)
{
    double dCell = std::floor(s / 2.5);
    double dIn = s - dCell * 2.5;
    if (dIn < 0.9 || dIn > 1.7 || z < 1.2 || z > 1.8)
        return false;
    int n = static_cast<int>(dCell) & 7;
    static const Vec3 s_vColors[] = {{0.1, 0.1, 0.7}, {0.7, 0.2, 0.1}, {0.1, 0.6, 0.2}, {0.6, 0.1, 0.6},
                                     {0.1, 0.6, 0.7}, {0.7, 0.6, 0.1}, {0.3, 0.3, 0.3}, {0.8, 0.8, 0.8}};
    tColor = s_vColors[n];
    return true;
}

struct Candidate {
    double t = std::numeric_limits<double>::infinity();
    Vec3 tRadiance;
};

} // namespace

CVirtualScene::CVirtualScene()
{
    const Opening door1{0, 0, 0.0, 2.1};
    auto Door = [&](double s0) { return Opening{s0, s0 + 0.9, door1.z0, door1.z1}; };
    auto Window = [](double s0, double s1) { return Opening{s0, s1, 0.9, 2.1}; };
    m_vWalls = {
        {0, 0, 12, 0, {Window(1.5, 3.0), Door(5.0), Window(8.5, 10.0)}}, // south facade with the front door
        {12, 0, 12, 8, {Window(2.0, 3.5), Window(5.5, 6.5)}},            // east
        {12, 8, 0, 8, {Window(2.0, 3.5), Window(8.0, 9.5)}},             // north
        {0, 8, 0, 0, {Window(4.5, 6.5)}},                                // west
        {7, 0, 7, 5, {Door(1.5)}},                                       // living room | kitchen
        {0, 5, 12, 5, {Door(2.0), Door(8.0)}},                           // living room, kitchen | bedroom, hall
        {5, 5, 5, 8, {Door(1.0)}},                                       // bedroom | hall
    };
}

int CVirtualScene::RoomAt(double x, double y) const
{
    if (x < 0 || y < 0 || x > FOOTPRINT_X || y > FOOTPRINT_Y)
        return -1;
    if (y < 5)
        return x < 7 ? 0 : 1;
    return x < 5 ? 2 : 3;
}

Vec3 CVirtualScene::WallRadiance(const Wall &w, double s, double z, const Vec3 &tInside, double dNx, double dNy) const
{
    int nRoom = RoomAt(tInside.x, tInside.y);
    Vec3 tBase = nRoom < 0 ? FACADE : ROOM_WALL[nRoom];
    Vec3 tPicture;
    bool bBesideOpening = false;
    for (const Opening &o : w.vOpenings) {
        bBesideOpening = bBesideOpening || (s > o.s0 - 1.0 && s < o.s1 + 1.0);
        bool bNearEdge = (std::fabs(s - o.s0) < 0.06 || std::fabs(s - o.s1) < 0.06) && z < o.z1 + 0.06;
        if (bNearEdge || (s > o.s0 && s < o.s1 && std::fabs(z - o.z1) < 0.06))
            tBase = FRAME;
    }
    if (nRoom >= 0 && z < 0.1)
        tBase = SKIRTING;
    else if (nRoom >= 0 && !bBesideOpening && PictureAt(s, z, tPicture))
        tBase = tPicture;
    // Light from the south-west, so that every wall direction has its own shade.
    double dLight = 0.75 + 0.25 * (-0.6 * dNx - 0.8 * dNy);
    return Scale(tBase, dLight);
}

Vec3 CVirtualScene::FloorRadiance(double x, double y) const
{
    int nRoom = RoomAt(x, y);
    if (nRoom < 0) {
        bool bDark = (static_cast<int>(std::floor(x)) + static_cast<int>(std::floor(y))) & 1;
        return bDark ? Vec3{0.12, 0.45, 0.18} : Vec3{0.16, 0.55, 0.24};
    }
    bool bOdd = (static_cast<int>(std::floor(x / 0.6)) + static_cast<int>(std::floor(y / 0.6))) & 1;
    return bOdd ? ROOM_FLOOR_B[nRoom] : ROOM_FLOOR_A[nRoom];
}

SceneHit CVirtualScene::Trace(const Vec3 &o, const Vec3 &d) const
{
    Candidate best;
    for (const Wall &w : m_vWalls) {
        double ex = w.bx - w.ax, ey = w.by - w.ay;
        double dDenom = Cross(d.x, d.y, ex, ey);
        if (std::fabs(dDenom) < 1e-12)
            continue;
        double t = Cross(w.ax - o.x, w.ay - o.y, ex, ey) / dDenom;
        double u = Cross(w.ax - o.x, w.ay - o.y, d.x, d.y) / dDenom;
        double z = o.z + t * d.z;
        if (t <= 1e-9 || t >= best.t || u < 0 || u > 1 || z < 0 || z > CEILING_M)
            continue;
        double dLength = std::hypot(ex, ey), s = u * dLength;
        bool bOpen = false;
        for (const Opening &op : w.vOpenings)
            bOpen = bOpen || (s > op.s0 && s < op.s1 && z > op.z0 && z < op.z1);
        if (bOpen)
            continue;
        // The side the ray comes from decides the room colour and the normal.
        double dSide = Cross(ex, ey, o.x - w.ax, o.y - w.ay) > 0 ? 1.0 : -1.0;
        double nx = -ey / dLength * dSide, ny = ex / dLength * dSide;
        Vec3 tInside{w.ax + u * ex + nx * 0.05, w.ay + u * ey + ny * 0.05, z};
        best = {t, WallRadiance(w, s, z, tInside, nx, ny)};
    }
    if (d.z < 0) {
        double t = -o.z / d.z;
        if (t < best.t)
            best = {t, FloorRadiance(o.x + t * d.x, o.y + t * d.y)};
    } else if (d.z > 0) {
        double t = (CEILING_M - o.z) / d.z;
        if (t < best.t && RoomAt(o.x + t * d.x, o.y + t * d.y) >= 0)
            best = {t, CEILING};
    }
    SceneHit tHit;
    if (std::isinf(best.t)) {
        double dLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        double dUp = dLen > 0 ? d.z / dLen : 0;
        tHit.tRadiance = {2.6 + dUp, 2.0 + 0.5 * dUp, 1.5};
        return tHit;
    }
    // Light falls off a little with distance, as from lamps near the scanner.
    tHit.bSurface = true;
    tHit.t = best.t;
    double dLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    tHit.tRadiance = Scale(best.tRadiance, 1.0 / (1.0 + 0.04 * best.t * dLen));
    return tHit;
}
