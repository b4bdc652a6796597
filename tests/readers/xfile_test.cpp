// The .x reader: the hand-written fixtures read as expected in all four
// forms (text, binary, and both compressed), refusals of lying counts and
// broken files, and the case-insensitive file lookup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "readers/file_read.h"
#include "readers/mesh_data.h"
#include "tests/readers/xfile_forms.h"

namespace {

struct V3 {
  float x, y, z;
};

// EXPECT_FLOAT_EQ allows four units in the last place, which near an expected 0 is next to
// nothing: a rotation that left 1e-8 behind would fail. what names the corner in the failure
// message.
void expectVertex(const MeshVertex& v, V3 p, V3 n, float u, float tv, const char* what) {
  EXPECT_FLOAT_EQ(v.x, p.x) << what;
  EXPECT_FLOAT_EQ(v.y, p.y) << what;
  EXPECT_FLOAT_EQ(v.z, p.z) << what;
  EXPECT_FLOAT_EQ(v.nx, n.x) << what;
  EXPECT_FLOAT_EQ(v.ny, n.y) << what;
  EXPECT_FLOAT_EQ(v.nz, n.z) << what;
  EXPECT_FLOAT_EQ(v.u, u) << what;
  EXPECT_FLOAT_EQ(v.v, tv) << what;
}

// Faces are triangles with three indices in a row, so corner 1 of face 2 is indices[7]. Nothing is
// range-checked; tests assert the face count first.
const MeshVertex& corner(const MeshData& m, uint32_t face, int k) { return m.vertices[m.indices[face * 3 + k]]; }

class XFixture : public testing::TestWithParam<XForm> {
 protected:
  // Googletest's ASSERT macros need a void function, so a failed read is only recorded here and
  // the mesh is returned anyway. Callers must therefore assert the sizes before they index into
  // it.
  MeshData load(const char* name) {
    const std::string text = readFixture(name);
    const Bytes file = makeForm(text, GetParam());
    MeshData mesh;
    EXPECT_EQ(decodeXFile(file.data(), file.size(), mesh), 1) << name << " as " << formName(GetParam());
    return mesh;
  }
};

TEST_P(XFixture, FramesTransformsAndMaterials) {
  const MeshData m = load("frames.x");
  // The quad's fan gives two triangles and the child frame's mesh one.
  ASSERT_EQ(m.faceCount(), 3u);
  ASSERT_EQ(m.subsets.size(), 2u);
  ASSERT_EQ(m.materials.size(), 2u);
  // A subset is a run of consecutive faces: the quad's triangles are faces 0 and 1, so the next
  // subset starts at 2.
  EXPECT_EQ(m.subsets[0].faceStart, 0u);
  EXPECT_EQ(m.subsets[0].faceCount, 2u);
  EXPECT_EQ(m.subsets[1].faceStart, 2u);
  EXPECT_EQ(m.subsets[1].faceCount, 1u);
  // The reference takes the top-level material; the inline one has no texture.
  EXPECT_EQ(m.materials[0].textureFile, "stone.bmp");
  EXPECT_FLOAT_EQ(m.materials[0].diffuse[0], 0.5f);
  EXPECT_EQ(m.materials[1].textureFile, "");
  EXPECT_FLOAT_EQ(m.materials[1].diffuse[1], 0.4f);
  EXPECT_FLOAT_EQ(m.materials[1].diffuse[3], 0.5f);

  // The quad, rotated a quarter turn about y and moved 10 along x, as a fan.
  const V3 up = {0, 1, 0};
  expectVertex(corner(m, 0, 0), {10, 0, 0}, up, 0, 1, "quad corner 0");
  expectVertex(corner(m, 0, 1), {11, 0, 0}, up, 0, 0, "quad corner 1");
  expectVertex(corner(m, 0, 2), {11, 0, -1}, up, 1, 0, "quad corner 2");
  expectVertex(corner(m, 1, 0), {10, 0, 0}, up, 0, 1, "second fan triangle, corner 0");
  expectVertex(corner(m, 1, 1), {11, 0, -1}, up, 1, 0, "second fan triangle, corner 2");
  expectVertex(corner(m, 1, 2), {10, 0, -1}, up, 1, 1, "second fan triangle, corner 3");
  // The child frame scales by 2 and lifts by 5 before its parent's transform;
  // the triangle has no normals.
  const V3 none = {0, 0, 0};
  expectVertex(corner(m, 2, 0), {10, 5, 0}, none, 0.25f, 0.75f, "child corner 0");
  // The order shows in the numbers: (0, 1, 0) scales to y = 2, lifts to 7, and the parent then
  // adds 10 to x. Lifting before scaling would give y = 12, and the parent's transform before the
  // child's would give x = 20.
  expectVertex(corner(m, 2, 1), {10, 7, 0}, none, 0.5f, 0.25f, "child corner 1");
  expectVertex(corner(m, 2, 2), {10, 5, -2}, none, 0.75f, 0.75f, "child corner 2");
}

TEST_P(XFixture, ReferencesOutOfOrderShortListAndFan) {
  const MeshData m = load("materials.x");
  ASSERT_EQ(m.materials.size(), 4u);
  const char* textures[4] = {"blue.bmp", "red.bmp", "", "maps/Green.BMP"};
  // Material 1 has no faces but keeps its subset, so subset and material indices stay in step. The
  // starts come out as 0, 1, 1, 2.
  const uint32_t counts[4] = {1, 0, 1, 4};
  uint32_t start = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.materials[i].textureFile, textures[i]) << "material " << i;
    EXPECT_EQ(m.subsets[i].faceStart, start) << "subset " << i;
    EXPECT_EQ(m.subsets[i].faceCount, counts[i]) << "subset " << i;
    start += counts[i];
  }
  EXPECT_FLOAT_EQ(m.materials[0].diffuse[2], 1.0f);
  EXPECT_FLOAT_EQ(m.materials[1].diffuse[0], 1.0f);
  ASSERT_EQ(m.faceCount(), 6u);
  // Blue: the file's second face. Plain: the first.
  EXPECT_FLOAT_EQ(corner(m, 0, 2).x, 4.0f);
  EXPECT_FLOAT_EQ(corner(m, 0, 2).z, 0.0f);
  EXPECT_FLOAT_EQ(corner(m, 1, 1).z, 4.0f);
  // Green: the pentagon's fan (4,5,6) (4,6,7) (4,7,8), then the last face,
  // which the short list gave the list's last material.
  const float fanX[3][3] = {{6, 6, 6}, {6, 6, 7}, {6, 7, 8}};
  // The fan begins at face 2, after the one blue and the one plain triangle.
  for (uint32_t t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(corner(m, 2 + t, k).x, fanX[t][k]) << "fan " << t << " corner " << k;
  EXPECT_FLOAT_EQ(corner(m, 4, 1).y, 3.0f);
  EXPECT_FLOAT_EQ(corner(m, 4, 2).y, 1.0f);
  EXPECT_FLOAT_EQ(corner(m, 5, 2).x, 6.0f);
  EXPECT_FLOAT_EQ(corner(m, 5, 2).u, 0.1f);
  // Vertex 2 is used with both normals, so it is split once; no other is.
  EXPECT_EQ(m.vertices.size(), 10u);
  EXPECT_FLOAT_EQ(corner(m, 5, 0).nx, -1.0f);
  EXPECT_FLOAT_EQ(corner(m, 5, 1).ny, 1.0f);
  EXPECT_FLOAT_EQ(corner(m, 1, 0).ny, 1.0f);
  // Face 5's first corner and face 1's last both come from the file's vertex 2, so their positions
  // agree while their indices must not.
  EXPECT_EQ(corner(m, 5, 0).x, corner(m, 1, 2).x);
  EXPECT_NE(m.indices[5 * 3], m.indices[1 * 3 + 2]) << "same position, different normal: two vertices";
}

TEST_P(XFixture, NoMaterialListAmongUnknownObjects) {
  const MeshData m = load("plain.x");
  // Without a material list there is still one subset over all faces and one material with no
  // texture, so a mesh that was read has something to draw with.
  ASSERT_EQ(m.subsets.size(), 1u);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].textureFile, "");
  EXPECT_EQ(m.subsets[0].faceCount, 4u);
  EXPECT_EQ(m.vertices.size(), 5u);
  // Normals and texture coordinates the file doesn't give read as zeros.
  for (const MeshVertex& v : m.vertices) {
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.u, 0.0f);
    EXPECT_EQ(v.v, 0.0f);
  }
  // The first six indices are the fan of a quad 0, 3, 2, 1, which gives (0,3,2) and (0,2,1). The
  // exact list also pins corner order, and with it the winding.
  const uint16_t expected[12] = {0, 3, 2, 0, 2, 1, 0, 1, 4, 1, 2, 4};
  ASSERT_EQ(m.indices.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.indices[i], expected[i]) << i;
}

TEST_P(XFixture, TemplateNamesInAnyLetterCase) {
  const MeshData m = load("spellings.x");
  // The wall is one quad split into two triangles, each with a material of its own in the checks
  // below.
  ASSERT_EQ(m.faceCount(), 2u);
  ASSERT_EQ(m.materials.size(), 2u);
  // TextureFileName at the top level (taken by reference) and in capitals inline.
  EXPECT_EQ(m.materials[0].textureFile, "brick.bmp");
  EXPECT_FLOAT_EQ(m.materials[0].diffuse[0], 0.8f);
  EXPECT_EQ(m.materials[1].textureFile, "moss.bmp");
  EXPECT_FLOAT_EQ(m.materials[1].diffuse[1], 0.6f);
  ASSERT_EQ(m.subsets.size(), 2u);
  EXPECT_EQ(m.subsets[0].faceCount, 1u);
  EXPECT_EQ(m.subsets[1].faceCount, 1u);
  // The frame's matrix lifts the wall by 2; normals and coordinates are read.
  const V3 back = {0, 0, -1};
  expectVertex(corner(m, 0, 0), {0, 2, 0}, back, 0, 1, "first corner");
  expectVertex(corner(m, 0, 1), {0, 3, 0}, back, 0, 0, "second corner");
  expectVertex(corner(m, 1, 2), {1, 2, 0}, back, 1, 1, "last corner");
}

TEST_P(XFixture, EveryTruncationRefused) {
  // In these two every mesh sits inside the one top-level frame, so any cut
  // before its closing brace leaves it open (compressed forms lose part of a
  // block).
  for (const char* name : {"frames.x", "materials.x"}) {
    const Bytes file = makeForm(readFixture(name), GetParam());
    MeshData m;
    ASSERT_EQ(decodeXFile(file.data(), file.size(), m), 1);
    // For text and plain binary, the scan goes back to the last closing brace, because bytes after
    // it may be lost without leaving the frame open. In binary that brace is token 11, stored as
    // the bytes 11 and 0, so the scan stops on the low byte.
    size_t end = file.size() - 1;
    if (GetParam() == XForm::Text || GetParam() == XForm::Binary) {
      while (end > 0 && file[end] != '}' && file[end] != 11) --end;
    }
    for (size_t len = 0; len < end; ++len) {
      MeshData cut;
      ASSERT_EQ(decodeXFile(file.data(), len, cut), 0) << name << " cut to " << len << " bytes";
      // A refused file must leave nothing half-read in the output.
      ASSERT_TRUE(cut.vertices.empty());
    }
  }
}

// The suffix of a test name comes from formName. Googletest refuses duplicates and punctuation
// there, so a new form needs its own plain word and can't fall through to "?".
INSTANTIATE_TEST_SUITE_P(Forms, XFixture,
                         testing::Values(XForm::Text, XForm::Binary, XForm::Text64, XForm::Binary64, XForm::TextZip,
                                         XForm::BinaryZip),
                         [](const testing::TestParamInfo<XForm>& i) { return formName(i.param); });

TEST(XFileForms, AllFormsAgree) {
  for (const char* name : {"frames.x", "materials.x", "plain.x"}) {
    const std::string text = readFixture(name);
    MeshData base;
    const Bytes plain = makeForm(text, XForm::Text);
    ASSERT_EQ(decodeXFile(plain.data(), plain.size(), base), 1);
    for (XForm form : {XForm::Binary, XForm::Binary64, XForm::TextZip, XForm::BinaryZip}) {
      const Bytes file = makeForm(text, form);
      MeshData m;
      ASSERT_EQ(decodeXFile(file.data(), file.size(), m), 1) << name << " " << formName(form);
      // This has to stop the test on a mismatch, since memcmp below reads the same number of
      // vertices from both meshes.
      ASSERT_EQ(m.vertices.size(), base.vertices.size());
      // Comparing bytes is stricter than comparing floats: even 0.0 against -0.0 fails. Decimal
      // text, 32-bit and 64-bit input must all round to the same float.
      EXPECT_EQ(std::memcmp(m.vertices.data(), base.vertices.data(), m.vertices.size() * sizeof(MeshVertex)), 0)
          << name << " " << formName(form);
      EXPECT_EQ(m.indices, base.indices) << name << " " << formName(form);
      ASSERT_EQ(m.subsets.size(), base.subsets.size());
      for (size_t i = 0; i < m.subsets.size(); ++i) {
        EXPECT_EQ(m.subsets[i].faceCount, base.subsets[i].faceCount);
        EXPECT_EQ(m.materials[i].textureFile, base.materials[i].textureFile);
      }
    }
  }
}

// A grid of quads large enough to span several compressed blocks, so the
// later blocks refer back into earlier ones.
TEST(XFileForms, CompressedAcrossBlocks) {
  const std::string text = gridMeshText(60);
  const Bytes plain = makeForm(text, XForm::Text);
  const Bytes zipped = makeForm(text, XForm::TextZip);
  // More than 98304 bytes take at least three blocks, so the second and third can be unpacked only
  // with the block before them as dictionary.
  ASSERT_GT(plain.size(), 3u * 32768);
  MeshData a, b;
  ASSERT_EQ(decodeXFile(plain.data(), plain.size(), a), 1);
  ASSERT_EQ(decodeXFile(zipped.data(), zipped.size(), b), 1);
  EXPECT_EQ(a.faceCount(), 2u * 60 * 60);
  EXPECT_EQ(b.indices, a.indices);
  ASSERT_EQ(b.vertices.size(), a.vertices.size());
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)), 0);
}

// The header is exactly 16 characters; the newline after it already belongs to the body.
std::string withMesh(const std::string& body) { return "xof 0302txt 0032\n" + body; }

// A small well-formed mesh; cases below each break one thing.
const char* GOOD_MESH =
    "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n"
    " MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; }\n"
    " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n"
    " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n"
    "}\n";

struct BrokenCase {
  const char* name;
  std::string file;
};

// Changes the first match only, so a pattern must be long enough to reach the intended place:
// "0032" hits the header. A pattern that is not found fails the test, as the case would otherwise
// feed in the unbroken mesh.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "fixture text not found: " << from;
  else
    s.replace(at, from.size(), to);
  return s;
}

std::vector<BrokenCase> brokenCases() {
  const std::string good = withMesh(GOOD_MESH);
  // Some cases need a word: 1e39 is above the largest float, about 3.4e38, so it would turn into
  // infinity. The normal index 1 is out of range because there is just one normal, and the
  // material index 1 likewise. A face of two corners gives no triangle, and a file without
  // triangles is refused.
  return {
      {"vertexCountBeyondFile", replaced(good, "Mesh { 3;", "Mesh { 4000;")},
      {"vertexCountHuge", replaced(good, "Mesh { 3;", "Mesh { 4294967295;")},
      {"tooManyVertices", replaced(good, "Mesh { 3;", "Mesh { 65536;")},
      {"faceCountBeyondFile", replaced(good, "; 1; 3;0,1,2;;", "; 100000; 3;0,1,2;;")},
      {"cornerCountBeyondFile", replaced(good, "; 1; 3;0,1,2;;", "; 1; 3000000000;0,1,2;;")},
      {"indexOutOfRange", replaced(good, "3;0,1,2;;", "3;0,1,3;;")},
      {"negativeCount", replaced(good, "Mesh { 3;", "Mesh { -3;")},
      {"fractionalCount", replaced(good, "Mesh { 3;", "Mesh { 3.5;")},
      {"notANumber", replaced(good, "1.0;0.0;0.0;,", "1.0;nan;0.0;,")},
      {"infinity", replaced(good, "1.0;0.0;0.0;,", "1.0;1e39;0.0;,")},
      {"normalCountBeyondFile", replaced(good, "MeshNormals { 1;", "MeshNormals { 50000000;")},
      {"normalFacesDiffer", replaced(good, "1; 3;0,0,0;;", "1; 4;0,0,0,0;;")},
      {"normalIndexOutOfRange", replaced(good, "3;0,0,0;;", "3;0,1,0;;")},
      {"textureCoordCountDiffers", replaced(good, "MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;;",
                                            "MeshTextureCoords { 2; 0.0;0.0;, 1.0;0.0;;")},
      {"materialIndexOutOfRange", replaced(good, "MeshMaterialList { 1; 1; 0;;", "MeshMaterialList { 1; 1; 1;;")},
      {"materialCountHuge", replaced(good, "MeshMaterialList { 1;", "MeshMaterialList { 4000000000;")},
      {"faceIndexCountBeyondFile", replaced(good, "MeshMaterialList { 1; 1;", "MeshMaterialList { 1; 90000000;")},
      {"unresolvedReference",
       replaced(good, "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }", "{ Nowhere }")},
      {"unclosedMesh", good.substr(0, good.rfind('}'))},
      {"unclosedString", withMesh("Material M { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; "
                                  "TextureFilename { \"a.bmp; } }\n") +
                             GOOD_MESH},
      {"strayClosingBrace", withMesh(std::string("}\n") + GOOD_MESH)},
      {"noMesh", withMesh("Header { 1; 0; 1; }\n")},
      {"onlyDegenerateFaces", withMesh("Mesh { 2; 0.0;0.0;0.0;, 1.0;0.0;0.0;; 1; 2;0,1;; }\n")},
      {"badMagic", replaced(good, "xof ", "xog ")},
      {"unknownFormat", replaced(good, "txt ", "txz ")},
      {"badFloatSize", replaced(good, "0032", "0048")},
      {"shortHeader", "xof 0302txt 00"},
      {"deepFrames", withMesh([] {
         // These frames are never closed; a reader that recursed into each without a limit could
         // run out of stack before it noticed.
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "Frame{";
         return s;
       }())},
      {"nestedFramesPastTheLimit", withMesh([] {
         // All 65 frames are closed around a good mesh, so the depth alone is wrong. The same file
         // with 64 frames is read in BrokenFilesLeaveMeshAlone.
         std::string s;
         for (int i = 0; i < 65; ++i) s += "Frame {\n";
         s += GOOD_MESH;
         for (int i = 0; i < 65; ++i) s += "}\n";
         return s;
       }())},
  };
}

// A frame's matrix applies to all of the frame's meshes, also to one written
// before it; a top-level mesh next to the frame is not moved.
TEST(XFileFrames, MatrixAfterItsMeshAndTopLevelMesh) {
  // The matrix has its translation in the last row, here 3 along z.
  const std::string file = withMesh(std::string("Frame { ") + GOOD_MESH +
                                    "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
                                    "0.0,0.0,3.0,1.0;; } }\n" +
                                    GOOD_MESH);
  MeshData m;
  ASSERT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), m), 1);
  ASSERT_EQ(m.faceCount(), 2u);
  // The meshes have equal materials, yet each keeps its own subset.
  ASSERT_EQ(m.subsets.size(), 2u);
  // Corner 1 is (1, 0, 0) in both copies, so z is 0 + 3 inside the frame and 0 outside it.
  EXPECT_FLOAT_EQ(corner(m, 0, 1).z, 3.0f);
  EXPECT_FLOAT_EQ(corner(m, 1, 1).z, 0.0f);
  EXPECT_FLOAT_EQ(corner(m, 1, 1).x, 1.0f);
}

TEST(XFileRefusal, BrokenFilesLeaveMeshAlone) {
  {
    const std::string good = withMesh(GOOD_MESH);
    MeshData m;
    // If the unbroken mesh were refused too, the cases below would pass without showing anything.
    ASSERT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(good.data()), good.size(), m), 1) << "the unbroken mesh";
  }
  for (const BrokenCase& c : brokenCases()) {
    MeshData m;
    // One vertex marks the output: a reader that cleared or filled the mesh before it found the
    // error would change the size.
    m.vertices.resize(1);
    EXPECT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), m), 0) << c.name;
    EXPECT_EQ(m.vertices.size(), 1u) << c.name << ": output untouched";
  }
  // The same depth within the limit reads.
  std::string s;
  for (int i = 0; i < 64; ++i) s += "Frame {\n";
  s += GOOD_MESH;
  for (int i = 0; i < 64; ++i) s += "}\n";
  s = withMesh(s);
  MeshData m;
  EXPECT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(s.data()), s.size(), m), 1) << "64 nested frames";
}

TEST(XFileRefusal, VertexLimitCountsSplitVertices) {
  // 65535 vertices read; one vertex used with a second normal needs a 65536th.
  auto mesh = [](bool split) {
    std::string s = "xof 0302txt 0032\nMesh { 65535;\n";
    for (int i = 0; i < 65535; ++i)
      s += i % 3 == 0 ? "1.0;0.0;0.0;,\n" : i % 3 == 1 ? "0.0;1.0;0.0;,\n" : "0.0;0.0;1.0;,\n";
    // Drops the ",\n" after the last vertex, so that the ";" added next makes the ";;" that ends
    // the list.
    s.resize(s.size() - 2);
    s += ";\n2; 3;0,1,2;, 3;0,2,1;;\n MeshNormals { 2; 0.0;1.0;0.0;, 1.0;0.0;0.0;; 2; 3;0,0,0;, ";
    // Both faces use vertex 0. With split, the second face gives it normal 1 where the first gave
    // it normal 0, and the two pairs need two vertices: 65535 + 1 = 65536.
    s += split ? "3;1,0,0;; }\n}\n" : "3;0,0,0;; }\n}\n";
    return s;
  };
  MeshData m;
  const std::string fits = mesh(false), over = mesh(true);
  EXPECT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(fits.data()), fits.size(), m), 1);
  // The faces touch only vertices 0 to 2, so the count shows that unused vertices are kept and
  // count towards the limit.
  EXPECT_EQ(m.vertices.size(), 65535u);
  EXPECT_EQ(decodeXFile(reinterpret_cast<const uint8_t*>(over.data()), over.size(), m), 0);
}

TEST(XFileRefusal, BrokenCompression) {
  const std::string text = readFixture("frames.x");
  const Bytes good = makeForm(text, XForm::TextZip);
  MeshData m;
  ASSERT_EQ(decodeXFile(good.data(), good.size(), m), 1);
  // Offsets start with 16 bytes of header and 4 of total size. The first block follows:
  // uncompressed size at 20, compressed size at 22, "CK" at 24, deflate data at 26. At 23 lies the
  // high byte of the compressed size, so 0xFF claims at least 65280 bytes. At 26, 0xFF sets the
  // block type bits to 3, which deflate reserves as an error.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"blockMagic", 16 + 4 + 4, 'X'},
      {"uncompressedSizeTooSmall", 16 + 4, uint8_t(good[20] - 1)},
      {"compressedSizeBeyondFile", 16 + 4 + 3, 0xFF},
      {"deflateData", 16 + 4 + 6, 0xFF},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage to a single byte.
    Bytes bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(decodeXFile(bad.data(), bad.size(), m), 0) << c.name;
  }
}

// A directory that lives as long as the object. The process id keeps parallel test processes
// apart, but two objects alive in one process would share the path, and the first to go would
// delete the other's files.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    path = std::filesystem::temp_directory_path() / ("km_gfx_xfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  void write(const std::string& name, const std::string& text) const {
    // Names may contain directories, which must exist before fopen can create the file.
    std::filesystem::create_directories((path / name).parent_path());
    FILE* f = std::fopen((path / name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

TEST(FindFile, ComponentsMatchedIgnoringCase) {
  ScratchDir dir;
  // "Map" and "map2" begin alike, so a lookup that compared just the start of a component could
  // take the wrong one.
  dir.write("Map/Tex/Wall.BMP", "x");
  dir.write("map2/stone.bmp", "x");
  const std::string root = dir.path.string();
  struct Case {
    std::string query, expected;
  } cases[] = {
      {root + "/map/tex/wall.bmp", root + "/Map/Tex/Wall.BMP"},
      {root + "/MAP/TEX/WALL.bmp", root + "/Map/Tex/Wall.BMP"},
      {root + "/Map/Tex/Wall.BMP", root + "/Map/Tex/Wall.BMP"},
      {root + "/MAP2/Stone.BMP", root + "/map2/stone.bmp"},
      {root + "/map/tex/floor.bmp", ""},
      {root + "/nowhere/wall.bmp", ""},
  };
  char out[1024];
  for (const Case& c : cases) {
    const int found = findFileIgnoringCase(c.query.c_str(), out, sizeof out);
    // An empty expected path stands for a lookup that must fail, whether the file or a directory
    // on the way is missing.
    EXPECT_EQ(found, c.expected.empty() ? 0 : 1) << c.query;
    if (found) {
      EXPECT_EQ(std::string(out), c.expected) << c.query;
    }
  }
  // A result that does not fit is not written at all.
  std::memset(out, '#', sizeof out);
  // The size given is the path's length, one byte short of room for the terminator.
  EXPECT_EQ(findFileIgnoringCase(cases[0].query.c_str(), out, cases[0].expected.size()), 0);
  EXPECT_EQ(out[0], '#');

  // Relative paths are looked up from the working directory.
  const std::filesystem::path saved = std::filesystem::current_path();
  // The working directory belongs to the whole process. The checks up to the restore are EXPECTs,
  // which carry on after a failure, so the old directory is set again before dir removes this one.
  std::filesystem::current_path(dir.path);
  EXPECT_EQ(findFileIgnoringCase("./map/TEX/wall.bmp", out, sizeof out), 1);
  // The leading "./" stays, and only the components after it take the spelling on disk.
  EXPECT_EQ(std::string(out), "./Map/Tex/Wall.BMP");
  std::filesystem::current_path(saved);
}

TEST(LoadXFile, FromDiskIgnoringCase) {
  ScratchDir dir;
  dir.write("Model/W_MG.x", readFixture("plain.x"));
  MeshData m;
  EXPECT_EQ(loadXFile((dir.path / "model/w_mg.x").c_str(), m), 1);
  EXPECT_EQ(m.faceCount(), 4u);
  EXPECT_EQ(loadXFile((dir.path / "model/w_c4.x").c_str(), m), 0);
  // The failed load must leave the four faces of the earlier one in place.
  EXPECT_EQ(m.faceCount(), 4u);
}

}  // namespace
