/*
 * Draws the terrain, height markers, flight track and plumb lines with one shader program. The
 * setters only store values and set flags; paintGL uploads the mesh buffers and reloads textures
 * when flagged, then draws markers, track, plumb lines and terrain in that order. initializeGL
 * compiles the program and creates the buffers; a failure emits SetupFailed and leaves m_ready
 * false, so paintGL only clears. releaseDevice frees the GL objects, either when the context is
 * about to be destroyed or from the destructor, whichever comes first.
 */
#include "mainprogram/view3d/terrainglwidget.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <cmath>
#include <cstddef>

namespace {

// The original's scene: clear colour, material, light.
constexpr float ClearGrey = 60.0f / 255.0f;
// The vertex shader lights each vertex as emissive + ambient + diffuse * max(0, normal ·
// to-light), clamped to 0..1, and the fragment shader multiplies that by the texture colour.
constexpr float MaterialDiffuse[3] = {0.8f, 0.8f, 0.8f};
constexpr float MaterialAmbient[3] = {0.2f, 0.2f, 0.8f};
constexpr float MarkerEmissive = 0.5f;
constexpr float LineEmissive = 1.0f;
constexpr float TerrainEmissive = 0.0f;
// The scene's ambient light (white) and the light's own ambient (white) both
// shine on the material's ambient colour.
constexpr float AmbientLight = 1.0f + 1.0f;
// Direction in which the light shines.
constexpr float LightDirection[3] = {1.0f, -1.0f, 1.0f};
// The marker texture's one colour: 0F00 in 4-bit alpha, red, green, blue.
constexpr unsigned char MarkerRed[4] = {255, 0, 0, 255};
constexpr unsigned char White[4] = {255, 255, 255, 255};

// The locations are bound before linking, so the attribute calls below can use these fixed
// numbers.
enum Attribute : GLuint { PositionAttr = 0, NormalAttr = 1, TexCoordAttr = 2, ColorAttr = 3 };

// uVertexColor is 0 or 1, so mix picks either the material's diffuse colour or the vertex colour,
// never a blend.
const char *const VertexShader = R"(
attribute highp vec3 aPosition;
attribute mediump vec3 aNormal;
attribute mediump vec2 aTexCoord;
attribute lowp vec4 aColor;
uniform highp mat4 uWorldViewProjection;
uniform highp mat4 uWorld;
uniform mediump vec3 uToLight;
uniform mediump vec3 uEmissive;
uniform mediump vec3 uAmbient;
uniform mediump vec3 uDiffuse;
uniform mediump float uVertexColor;
varying mediump vec3 vColor;
varying mediump vec2 vTexCoord;
void main()
{
    gl_Position = uWorldViewProjection * vec4(aPosition, 1.0);
    // Vertices without a normal get (0, 0, 0) and so no diffuse light.
    vec3 n = (uWorld * vec4(aNormal, 0.0)).xyz;
    // A coloured vertex is its own diffuse material; its bytes are B, G, R, A.
    vec3 material = mix(uDiffuse, aColor.zyx, uVertexColor);
    vColor = clamp(uEmissive + uAmbient + material * max(0.0, dot(n, uToLight)), 0.0, 1.0);
    vTexCoord = aTexCoord;
}
)";

const char *const FragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D uTexture;
varying mediump vec3 vColor;
varying mediump vec2 vTexCoord;
void main()
{
    gl_FragColor = vec4(vColor * texture2D(uTexture, vTexCoord).rgb, 1.0);
}
)";

} // namespace

TerrainGLWidget::TerrainGLWidget(QWidget *parent)
    : QOpenGLWidget(parent)
{
    // The depth test in paintGL needs a depth buffer; the format is set here so it applies when
    // the context is created.
    QSurfaceFormat f = format();
    f.setDepthBufferSize(24);
    setFormat(f);
}

TerrainGLWidget::~TerrainGLWidget()
{
    // The base class destroys the context after this part of the object is
    // gone; its signal must not reach us then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // releaseDevice returns at once when initializeGL never built the program or the textures.
    releaseDevice();
}

void TerrainGLWidget::SetMesh(const TD3DHeightSurfaceTerrain *mesh)
{
    // Only the pointer is kept: the mesh must stay alive while the widget may paint, and changes
    // to it need MeshChanged.
    m_mesh = mesh;
    m_meshDirty = true;
}

void TerrainGLWidget::MeshChanged()
{
    m_meshDirty = true;
}

void TerrainGLWidget::SetTextureFile(const QString &path)
{
    m_textureFile = path;
    // The file is read on the next paint, when the context is current.
    m_textureDirty = true;
}

void TerrainGLWidget::SetMatrices(const TMatrix &world, const TMatrix &view, const TMatrix &projection)
{
    // Stored only; no repaint is requested, the caller asks for one.
    m_world = world;
    m_view = view;
    m_projection = projection;
}

void TerrainGLWidget::fail(const QString &reason)
{
    m_ready = false;
    // May be emitted inside initializeGL, while Qt is still setting the widget up.
    Q_EMIT SetupFailed(reason);
}

void TerrainGLWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // not a handler: Qt's own house-keeping of the context
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TerrainGLWidget::releaseDevice,
            Qt::UniqueConnection);

    m_program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader)
        && m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader);
    // Attribute locations take effect at link time, so they are bound between compiling and
    // linking.
    if (ok) {
        m_program->bindAttributeLocation("aPosition", PositionAttr);
        m_program->bindAttributeLocation("aNormal", NormalAttr);
        m_program->bindAttributeLocation("aTexCoord", TexCoordAttr);
        m_program->bindAttributeLocation("aColor", ColorAttr);
        ok = m_program->link();
    }
    if (!ok) {
        // The program's log carries the compiler or linker messages that the form shows.
        fail(m_program->log());
        m_program.reset();
        return;
    }

    // Core profiles need a vertex array object; older contexts do without.
    m_vao = std::make_unique<QOpenGLVertexArrayObject>();
    // Without a vertex array object drawing goes on with the context's default attribute state.
    if (!m_vao->create())
        m_vao.reset();
    for (QOpenGLBuffer *b : {&m_terrainVertices, &m_terrainIndices, &m_markerVertices, &m_markerIndices,
                             &m_trackVertices, &m_plumbVertices}) {
        b->create();
        // Dynamic because uploadMesh reallocates every buffer on each mesh change.
        b->setUsagePattern(QOpenGLBuffer::DynamicDraw);
    }
    // Textures are made while the context is current; the mesh flag is set so the first paint
    // uploads the mesh.
    loadTextures();
    m_meshDirty = true;
    m_ready = true;
}

void TerrainGLWidget::releaseDevice()
{
    // A second call, after aboutToBeDestroyed and then the destructor, finds the program reset and
    // the marker texture 0 and does nothing.
    if (!m_program && !m_markerTexture)
        return;
    // GL objects can only be deleted with their context current.
    if (context())
        makeCurrent();
    m_program.reset();
    if (m_vao)
        m_vao->destroy();
    m_vao.reset();
    for (QOpenGLBuffer *b : {&m_terrainVertices, &m_terrainIndices, &m_markerVertices, &m_markerIndices,
                             &m_trackVertices, &m_plumbVertices})
        b->destroy();
    if (context()) {
        const GLuint textures[3] = {m_mapTexture, m_markerTexture, m_whiteTexture};
        // glDeleteTextures ignores names that are 0, so textures never made need no check.
        glDeleteTextures(3, textures);
        doneCurrent();
    }
    // The names are zeroed even without a context, so loadTextures makes new ones next time.
    m_mapTexture = m_markerTexture = m_whiteTexture = 0;
    m_ready = false;
}

namespace {

GLuint makeTexture(QOpenGLFunctions &gl, int w, int h, const void *rgba)
{
    GLuint t = 0;
    gl.glGenTextures(1, &t);
    gl.glBindTexture(GL_TEXTURE_2D, t);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // RGBA rows are multiples of 4 bytes, so an alignment of 4 adds no padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

} // namespace

void TerrainGLWidget::loadTextures()
{
    // Cleared first, so a missing or unreadable file is not tried again on every frame.
    m_textureDirty = false;
    if (!m_markerTexture)
        m_markerTexture = makeTexture(*this, 1, 1, MarkerRed);
    if (!m_whiteTexture)
        m_whiteTexture = makeTexture(*this, 1, 1, White);
    // Only the map texture is replaced on each load; the marker and white textures are kept.
    if (m_mapTexture)
        glDeleteTextures(1, &m_mapTexture);
    m_mapTexture = 0;

    // The picture's first row is the texture's first row (v = 0), as the
    // original loaded it; the file is already mirrored for the scene's x.
    QImage picture;
    if (!m_textureFile.isEmpty())
        picture.load(m_textureFile);
    // Without a picture m_mapTexture stays 0, and bindTexture draws the terrain with the white
    // texture, that is in its lit colour only.
    if (picture.isNull())
        return;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Example with a limit of 4096: a 5000 x 3000 picture becomes 4096 x 3000, its aspect ratio
    // not kept.
    if (maxSize > 0 && (picture.width() > maxSize || picture.height() > maxSize))
        picture = picture.scaled(std::min(picture.width(), maxSize), std::min(picture.height(), maxSize),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // RGBA8888 stores bytes in the order GL_RGBA with GL_UNSIGNED_BYTE reads them.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    m_mapTexture = makeTexture(*this, rgba.width(), rgba.height(), rgba.constBits());
}

void TerrainGLWidget::uploadMesh()
{
    m_meshDirty = false;
    if (!m_mesh) {
        // With all counts at 0 paintGL skips the track, plumb lines and terrain.
        m_terrainIndexCount = m_trackVertexCount = m_plumbLineCount = 0;
        return;
    }
    const TD3DHeightSurfaceTerrain &T = *m_mesh;
    auto fill = [](QOpenGLBuffer &b, const void *data, std::size_t bytes) {
        b.bind();
        // allocate replaces the buffer's whole store with data of the new size.
        b.allocate(data, static_cast<int>(bytes));
        b.release();
    };
    fill(m_terrainVertices, T.TerrainVertices.data(), std::size_t(T.TerrainVertexCount) * sizeof(TTexturedVertex));
    fill(m_terrainIndices, T.TerrainIndices.data(), std::size_t(T.TerrainIndexCount) * sizeof(uint16_t));
    // The marker arrays have a fixed size, so the whole array is sent.
    fill(m_markerVertices, T.MarkerVertices.data(), sizeof(T.MarkerVertices));
    fill(m_markerIndices, T.MarkerIndices.data(), sizeof(T.MarkerIndices));
    fill(m_trackVertices, T.TrackVertices.data(), std::size_t(T.TrackVertexCount) * sizeof(TColoredVertex));
    fill(m_plumbVertices, T.PlumbVertices.data(), T.PlumbVertices.size() * sizeof(TColoredVertex));
    m_terrainIndexCount = T.TerrainIndexCount;
    m_trackVertexCount = T.TrackVertexCount;
    // Each line takes two vertices, so the count is held to half the plumb buffer's vertex
    // capacity.
    m_plumbLineCount = std::min(T.PlumbLineCount, PlumbVertexCapacity / 2);
}

void TerrainGLWidget::setMaterialEmissive(float e)
{
    m_program->setUniformValue("uEmissive", e, e, e);
}

void TerrainGLWidget::bindTexture(unsigned texture)
{
    glActiveTexture(GL_TEXTURE0);
    // Texture 0 means the 1 x 1 white texture, so the texture multiply leaves the lit colour as it
    // is.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_whiteTexture);
}

void TerrainGLWidget::bindTexturedVertices(QOpenGLBuffer &buffer)
{
    buffer.bind();
    const int stride = sizeof(TTexturedVertex);
    m_program->setAttributeBuffer(PositionAttr, GL_FLOAT, offsetof(TTexturedVertex, X), 3, stride);
    m_program->setAttributeBuffer(NormalAttr, GL_FLOAT, offsetof(TTexturedVertex, NX), 3, stride);
    m_program->setAttributeBuffer(TexCoordAttr, GL_FLOAT, offsetof(TTexturedVertex, U), 2, stride);
    // The position array is enabled once in paintGL; only the other arrays switch with the kind of
    // vertex.
    m_program->enableAttributeArray(NormalAttr);
    m_program->enableAttributeArray(TexCoordAttr);
    m_program->disableAttributeArray(ColorAttr);
    // With the colour array off the shader reads this constant, which uVertexColor 0 ignores
    // anyway.
    m_program->setAttributeValue(ColorAttr, 1.0f, 1.0f, 1.0f, 1.0f);
    m_program->setUniformValue("uVertexColor", 0.0f);
}

void TerrainGLWidget::bindColoredVertices(QOpenGLBuffer &buffer)
{
    buffer.bind();
    const int stride = sizeof(TColoredVertex);
    m_program->setAttributeBuffer(PositionAttr, GL_FLOAT, offsetof(TColoredVertex, X), 3, stride);
    // The colour is four normalised bytes (255 becomes 1.0), which setAttributeBuffer here does
    // not take; the shader reads them in reverse as B, G, R.
    glVertexAttribPointer(ColorAttr, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void *>(offsetof(TColoredVertex, Color)));
    m_program->enableAttributeArray(ColorAttr);
    m_program->disableAttributeArray(NormalAttr);
    m_program->disableAttributeArray(TexCoordAttr);
    // A zero normal gives no diffuse light, so lines get only emissive and ambient light besides
    // their colour's share.
    m_program->setAttributeValue(NormalAttr, 0.0f, 0.0f, 0.0f);
    m_program->setAttributeValue(TexCoordAttr, 0.0f, 0.0f);
    m_program->setUniformValue("uVertexColor", 1.0f);
}

void TerrainGLWidget::paintGL()
{
    glClearColor(ClearGrey, ClearGrey, ClearGrey, 1.0f);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    // The clear comes before the readiness check, so a failed setup still shows a grey area.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_ready)
        return;
    if (m_meshDirty)
        uploadMesh();
    if (m_textureDirty)
        loadTextures();

    const qreal dpr = devicePixelRatioF();
    // The viewport is in physical pixels: 800 pixels wide at a ratio of 1.5 gives 1200.
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * dpr)), static_cast<GLsizei>(std::lround(height() * dpr)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Faces that appear counter-clockwise on the screen are culled.
    glEnable(GL_CULL_FACE);
    // Clockwise faces are front faces.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    if (m_vao)
        m_vao->bind();
    m_program->bind();
    // The product runs world, view, projection; the transpose turns the stored layout into the one
    // the shader's matrix-times-vector expects.
    const TMatrix wvp = MatrixMultiply(MatrixMultiply(m_world, m_view), DepthToOpenGL(m_projection));
    m_program->setUniformValue("uWorldViewProjection", QMatrix4x4(wvp.data()).transposed());
    m_program->setUniformValue("uWorld", QMatrix4x4(m_world.data()).transposed());
    TVec3 toLight;
    // The reversed light direction normalised: (-1, 1, -1) / √3, about (-0.577, 0.577, -0.577).
    Vec3Normalize({-LightDirection[0], -LightDirection[1], -LightDirection[2]}, toLight);
    m_program->setUniformValue("uToLight", toLight.x, toLight.y, toLight.z);
    // Traced: 2 * (0.2, 0.2, 0.8) = (0.4, 0.4, 1.6); the shader's clamp then caps the blue part at
    // 1.
    m_program->setUniformValue("uAmbient", AmbientLight * MaterialAmbient[0], AmbientLight * MaterialAmbient[1],
                               AmbientLight * MaterialAmbient[2]);
    m_program->setUniformValue("uDiffuse", MaterialDiffuse[0], MaterialDiffuse[1], MaterialDiffuse[2]);
    m_program->setUniformValue("uTexture", 0);
    m_program->enableAttributeArray(PositionAttr);

    // Height markers.
    setMaterialEmissive(MarkerEmissive);
    // Markers are drawn with the marker texture and half emissive light.
    bindTexture(m_markerTexture);
    bindTexturedVertices(m_markerVertices);
    m_markerIndices.bind();
    glDrawElements(GL_TRIANGLES, MarkerIndexCount, GL_UNSIGNED_SHORT, nullptr);

    // Track, as a strip from its second vertex on.
    setMaterialEmissive(LineEmissive);
    // Traced: 5 vertices draw 4 from index 1 as 3 segments; 3 vertices draw one segment; 2 or
    // fewer draw nothing.
    if (m_trackVertexCount - 2 > 0) {
        bindColoredVertices(m_trackVertices);
        glDrawArrays(GL_LINE_STRIP, 1, m_trackVertexCount - 1);
    }
    // Plumb lines; the last one counted is left out, as ever.
    if (m_plumbLines && m_plumbLineCount - 1 > 0) {
        // The white texture replaces the marker texture still bound from the markers, so only the
        // vertex colours show.
        bindTexture(0);
        bindColoredVertices(m_plumbVertices);
        // Traced: 10 counted lines draw 18 vertices, that is 9 lines.
        glDrawArrays(GL_LINES, 0, 2 * (m_plumbLineCount - 1));
    }

    // Terrain.
    setMaterialEmissive(TerrainEmissive);
    if (m_terrainIndexCount >= 3) {
        bindTexture(m_mapTexture);
        bindTexturedVertices(m_terrainVertices);
        m_terrainIndices.bind();
        // The count is rounded down to whole triangles: 100 indices draw 99.
        glDrawElements(GL_TRIANGLES, m_terrainIndexCount / 3 * 3, GL_UNSIGNED_SHORT, nullptr);
    }

    m_terrainIndices.release();
    m_terrainVertices.release();
    m_program->release();
    if (m_vao)
        m_vao->release();
    // FrameDrawn lets the form update its frames-per-second title.
    ++m_framesDrawn;
    Q_EMIT FrameDrawn();
}
