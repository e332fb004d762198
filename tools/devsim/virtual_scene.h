// A small furnished floor plan the simulated scanner looks at: four rooms with
// coloured walls and tiled floors, doors between them, windows to a lawn under
// a bright sky. Rays are traced against it to render colour and depth images.
#pragma once

#include "camera_model.h"

#include <vector>

struct SceneHit {
    bool bSurface = false; // false: the ray escapes to the sky (no depth)
    double t = 0;          // ray parameter of the hit: point = origin + t * direction
    Vec3 tRadiance;        // linear light, blue/green/red in x/y/z; about 0..1 indoors, sky brighter
};

class CVirtualScene
{
public:
    struct Opening {
        double s0, s1; // metres along the wall from its start
        double z0, z1; // bottom and top above the floor
    };
    struct Wall {
        double ax, ay, bx, by;
        std::vector<Opening> vOpenings;
    };

    CVirtualScene();
    // The ray's direction need not be unit length; t is in its units.
    SceneHit Trace(const Vec3 &tOrigin, const Vec3 &tDir) const;
    // The room index at a floor point, -1 outside the building.
    int RoomAt(double x, double y) const;
    const std::vector<Wall> &Walls() const { return m_vWalls; }

    static constexpr double CEILING_M = 2.8;

private:
    Vec3 WallRadiance(const Wall &w, double s, double z, const Vec3 &tInside, double dNormalX, double dNormalY) const;
    Vec3 FloorRadiance(double x, double y) const;

    std::vector<Wall> m_vWalls;
};
