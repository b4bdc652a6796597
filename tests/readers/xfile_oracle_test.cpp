// Assimp as an oracle for the .x reader's geometry: on every fixture, in every
// form, the triangles (corner positions and texture coordinates, each triangle
// a set of corners, the whole a multiset of triangles) agree. Materials are
// left out of the comparison: Assimp resolves references to top-level
// materials by position rather than by name.
#include <gtest/gtest.h>

#if KM_HAVE_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "readers/mesh_data.h"
#include "tests/readers/xfile_forms.h"

namespace {

using Corner = std::array<long, 5>;  // x, y, z, u, v on a 1/1024 grid
using Triangle = std::array<Corner, 3>;

Corner makeCorner(float x, float y, float z, float u, float v) {
  auto q = [](float f) { return std::lround(double(f) * 1024.0); };
  return {q(x), q(y), q(z), q(u), q(v)};
}

Triangle sorted(Triangle t) {
  std::sort(t.begin(), t.end());
  return t;
}

std::vector<Triangle> ours(const MeshData& m) {
  std::vector<Triangle> out;
  for (uint32_t f = 0; f < m.faceCount(); ++f) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& v = m.vertices[m.indices[f * 3 + k]];
      t[k] = makeCorner(v.x, v.y, v.z, v.u, v.v);
    }
    out.push_back(sorted(t));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Assimp's reading under the flags the comparison is defined with. Its .x
// importer turns the file's left-handed data right-handed and flips v;
// ConvertToLeftHanded (which includes FlipUVs) turns both back, so positions
// and texture coordinates come out as the file has them.
std::vector<Triangle> oracle(const Bytes& file, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(
      file.data(), file.size(), aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_PreTransformVertices,
      "x");
  std::vector<Triangle> out;
  if (!scene) {
    error = importer.GetErrorString();
    return out;
  }
  for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
    const aiMesh* mesh = scene->mMeshes[mi];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      Triangle t;
      for (int k = 0; k < 3; ++k) {
        const unsigned i = face.mIndices[k];
        const aiVector3D& p = mesh->mVertices[i];
        const aiVector3D uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][i] : aiVector3D(0, 0, 0);
        t[k] = makeCorner(p.x, p.y, p.z, uv.x, uv.y);
      }
      out.push_back(sorted(t));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

class XOracle : public testing::TestWithParam<XForm> {};

// Two things Assimp does its own way, which the oracle's copy of a fixture
// writes out: it refuses a face-material list shorter than the faces (other
// than a single entry), and it cuts polygons of more than four corners by ear
// clipping rather than as a fan. So the pentagon of materials.x becomes the
// three triangles of its fan and the material list is given in full; our own
// reading of that copy must match our reading of the original.
std::string replaceOnce(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the fixture: " << from;
    return s;
  }
  return s.replace(at, from.size(), to);
}

std::string oracleText(const char* name) {
  std::string text = readFixture(name);
  if (std::string(name) != "materials.x") return text;
  text = replaceOnce(text, "  4;\n  3;0,1,2;,", "  6;\n  3;0,1,2;,");
  text = replaceOnce(text, "5;4,5,6,7,8;,", "3;4,5,6;, 3;4,6,7;, 3;4,7,8;,");
  text = replaceOnce(text, "   4;\n   3;0,0,0;,", "   6;\n   3;0,0,0;,");
  text = replaceOnce(text, "5;1,1,1,1,1;,", "3;1,1,1;, 3;1,1,1;, 3;1,1,1;,");
  text = replaceOnce(text, "4;\n   3;\n   2,\n   0,\n   3;;", "4;\n   6;\n   2,0,3,3,3,3;;");
  return text;
}

TEST(XOracleCopy, FanWrittenOutReadsTheSame) {
  const Bytes original = makeForm(readFixture("materials.x"), XForm::Text);
  const Bytes copy = makeForm(oracleText("materials.x"), XForm::Text);
  MeshData a, b;
  ASSERT_EQ(decodeXFile(original.data(), original.size(), a), 1);
  ASSERT_EQ(decodeXFile(copy.data(), copy.size(), b), 1);
  EXPECT_EQ(ours(a), ours(b));
  EXPECT_EQ(a.indices, b.indices);
}

TEST_P(XOracle, TrianglesAgreeWithAssimp) {
  for (const char* name : {"frames.x", "materials.x", "plain.x"}) {
    const Bytes file = makeForm(oracleText(name), GetParam());
    MeshData mesh;
    ASSERT_EQ(decodeXFile(file.data(), file.size(), mesh), 1) << name;
    std::string error;
    const std::vector<Triangle> expected = oracle(file, error);
    ASSERT_FALSE(expected.empty()) << name << ": Assimp read nothing: " << error;
    EXPECT_EQ(ours(mesh), expected) << name;
  }
}

TEST(XOracleGrid, LargeCompressedGrid) {
  const Bytes file = makeForm(gridMeshText(60), XForm::TextZip);
  MeshData mesh;
  ASSERT_EQ(decodeXFile(file.data(), file.size(), mesh), 1);
  std::string error;
  const std::vector<Triangle> expected = oracle(file, error);
  ASSERT_EQ(expected.size(), 7200u) << error;
  EXPECT_EQ(ours(mesh), expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, XOracle,
                         testing::Values(XForm::Text, XForm::Binary, XForm::Binary64, XForm::TextZip, XForm::BinaryZip),
                         [](const testing::TestParamInfo<XForm>& i) { return formName(i.param); });

}  // namespace
#endif
