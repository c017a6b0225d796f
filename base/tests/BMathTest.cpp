#include "base/BMath.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using Catch::Detail::Approx;

TEST_CASE("table sine resolves 1/36,864 of a turn", "[base]") {
  CHECK(BFastSin(0) == 0.0f);
  CHECK(BFastSin(-0.5) == BFastSin(6.2831854820251465 - 0.5));
  CHECK(BFastSin(7) == BFastSin(std::fmod(7.0, 6.283185307)));
  CHECK(BFastSin(6.283185306) == BFastSin(6.2831));  // both at the last entries
  CHECK(BFastSin(M_PI / 2) == Approx(1).margin(1e-6));
  CHECK(BFastCos(0) == Approx(1).margin(1e-6));
  for (double bad : {INFINITY, -INFINITY, NAN})  // no index is cast from them
    CHECK(BFastSin(bad) == 0.0f);
  for (double a = -20; a < 20; a += 0.37)
    CHECK(BFastSin(a) == Approx(std::sin(a)).margin(2e-4));
  BFreeSinTable();
  CHECK(BFastSin(1) == Approx(std::sin(1.0)).margin(2e-4));  // rebuilt on use
}

TEST_CASE("random numbers follow the MSVC generator and the table repeats by seed", "[base]") {
  BRandomSeed(1);
  // The first values of the MSVC runtime's rand() after srand(1).
  CHECK(BRandomNext() == 41);
  CHECK(BRandomNext() == 18467);
  CHECK(BRandomNext() == 6334);
  BRandomSeed(1);
  // The table is filled from the generator on first use; seed 1 continues at entry 2.
  const double first = BTableRandom();
  CHECK(first == Approx(6334 / 32767.0));
  BRandomSeed(0);
  const double a1 = BTableRandom(), a2 = BTableRandom();
  BRandomSeed(816);
  CHECK(BTableRandom() == a1);
  CHECK(BTableRandom() == a2);
  const double r = BTableRandomRange(10, 20);
  CHECK(r >= 10);
  CHECK(r <= 20);
  for (int i = 0; i < 100; ++i) {
    const double u = BRandomUnit();
    CHECK(u >= 0);
    CHECK(u <= 1);
  }
}

TEST_CASE("line, plane and sphere tests", "[base]") {
  float x = 0, y = 0;
  CHECK(BLineIntersect2D(0, 0, 10, 10, 0, 10, 10, 0, &x, &y) == 1);
  CHECK(x == Approx(5));
  CHECK(y == Approx(5));
  CHECK(BLineIntersect2D(0, 0, 1, 0, 0, 1, 1, 1, &x, &y) == 0);  // parallel

  const float plane[4] = {0, 0, 1, -1};  // z = 1
  const float p[3] = {0, 0, 0}, q[3] = {0, 0, 4}, r[3] = {3, 0, 0};
  float hit[3];
  CHECK(BPlaneSegmentHit(plane, p, q, hit) == 1);
  CHECK(hit[2] == Approx(1));
  CHECK(BPlaneSegmentHit(plane, p, r, hit) == 0);

  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, centre[3] = {5, 0, 0};
  CHECK(BSphereLineHit(a, b, centre, 1, hit));
  CHECK(hit[0] == Approx(4));
  const float far[3] = {5, 3, 0};
  CHECK_FALSE(BSphereLineHit(a, b, far, 1, hit));

  const float mid[3] = {5, 0, 0}, off[3] = {5, 1, 0};
  CHECK(BPointOnSegment(a, b, mid, 0.01f));
  CHECK_FALSE(BPointOnSegment(a, b, off, 0.01f));
}

TEST_CASE("polygon tests and areas", "[base]") {
  // The unit square in z = 0, closed by a copy of its first vertex.
  const float square[15] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  const float plane[4] = {0, 0, 1, 0};
  const float inside[3] = {0.5f, 0.5f, 0}, outside[3] = {1.5f, 0.5f, 0};
  const float onVertexLine[3] = {-1, 0, 0};
  CHECK(BPointInPolygon(4, square, plane, inside) == 1);
  CHECK(BPointInPolygon(4, square, plane, outside) == 0);
  CHECK(BPointInPolygon(4, square, plane, onVertexLine) == 0);
  const float normal[3] = {0, 0, 2};
  CHECK(BPolygonArea(4, square, normal) == Approx(1));
  const float p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {0, 2, 0};
  CHECK(BTriangleArea(p0, p1, p2) == Approx(2));
  CHECK(BHeronArea(3, 4, 5) == Approx(6));
  float newell[4];
  BNewellPlane(square, 4, newell);
  CHECK(newell[2] == Approx(1));
  CHECK(newell[3] == Approx(0));

  const float seg0[3] = {0.5f, 0.5f, -1}, seg1[3] = {0.5f, 0.5f, 1};
  float out[3];
  CHECK(BSegmentHitsPolygon(seg0, seg1, square, 4, plane, out) == 1);

  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float pt[3] = {0.25f, 0.25f, 5};
  float w[3];
  CHECK(BPointInTriangle2D(tri, pt, w) == 1);
  CHECK(w[0] == Approx(0.5));
  CHECK(w[1] == Approx(0.25));
  CHECK(w[2] == Approx(0.25));
  const float outPt[3] = {1, 1, 0};
  CHECK(BPointInTriangle2D(tri, outPt, w) == 0);

  const double axis[3] = {1, 0, 0};
  const double ta[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}, tb[9] = {2, 0, 0, 3, 0, 0, 2, 1, 0};
  CHECK_FALSE(BTrianglesOverlapOnAxis(axis, ta, tb));
  CHECK(BTrianglesOverlapOnAxis(axis, ta, ta));
}

TEST_CASE("plane fit finds the plane of its points", "[base]") {
  const double pts[12] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  double plane[4];
  REQUIRE(BFitPlane(4, pts, plane));
  CHECK(std::fabs(plane[2]) == Approx(1));
  CHECK(plane[3] == Approx(-plane[2]));

  // A tilted plane x + y + z = 3 through six points, weighted evenly.
  const float tilted[18] = {3, 0, 0, 0, 3, 0, 0, 0, 3, 1, 1, 1, 2, 1, 0, 0, 2, 1};
  const float weights[6] = {1, 1, 1, 1, 1, 1};
  float fp[4];
  REQUIRE(BFitPlaneWeighted(6, tilted, 12, weights, 4, fp));
  const float s = 1 / std::sqrt(3.0f);
  CHECK(std::fabs(fp[0]) == Approx(s).margin(1e-5));
  CHECK(fp[0] == Approx(fp[1]).margin(1e-5));
  CHECK(fp[3] == Approx(-3 * fp[0]).margin(1e-5));

  double m[9] = {2, 1, 0, 1, 2, 0, 0, 0, 5};
  double values[3];
  REQUIRE(BEigenSymmetric3(m, values));
  CHECK(values[0] == Approx(5));
  CHECK(values[1] == Approx(3));
  CHECK(values[2] == Approx(1));
}

TEST_CASE("eigenvalues and plane fits agree with numpy", "[base]") {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  const std::string in = std::string(KIVO_TEST_BINARY_DIR) + "/eigen_in.txt";
  std::vector<std::vector<double>> matrices;
  {
    FILE* f = std::fopen(in.c_str(), "w");
    REQUIRE(f);
    for (int m = 0; m < 20; ++m) {
      double a[9];
      for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
          a[3 * i + j] = a[3 * j + i] = u(rng);
      matrices.emplace_back(a, a + 9);
      for (double v : a)
        std::fprintf(f, "%.17g ", v);
      std::fprintf(f, "\n");
    }
    std::fclose(f);
  }
  const std::string cmd =
      "/usr/bin/python3 -c \"import numpy as np,sys\n"
      "for line in open('" + in + "'):\n"
      "  m=np.array([float(x) for x in line.split()]).reshape(3,3)\n"
      "  print(' '.join('%.17g'%v for v in sorted(np.linalg.eigvalsh(m),reverse=True)))\"";
  FILE* p = popen(cmd.c_str(), "r");
  REQUIRE(p);
  for (const auto& matrix : matrices) {
    double expected[3];
    REQUIRE(std::fscanf(p, "%lf %lf %lf", &expected[0], &expected[1], &expected[2]) == 3);
    double m[9], values[3];
    std::copy(matrix.begin(), matrix.end(), m);
    REQUIRE(BEigenSymmetric3(m, values));
    for (int k = 0; k < 3; ++k)
      CHECK(values[k] == Approx(expected[k]).margin(1e-9));
    // Each column is an eigenvector of its value: A v = lambda v.
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) {
        double av = 0;
        for (int j = 0; j < 3; ++j)
          av += matrix[static_cast<size_t>(3 * i + j)] * m[3 * j + k];
        CHECK(av == Approx(values[k] * m[3 * i + k]).margin(1e-9));
      }
  }
  CHECK(pclose(p) == 0);
}
