#pragma once
// The drawing surface of the 3D terrain view: copies the mesh to the
// graphics device and draws one frame whenever Qt asks it to paint.
//
// A frame: clear to (60, 60, 60), the height markers and the track with the
// red marker texture, the plumb lines untextured, then the terrain with the
// map texture; lit per vertex by one directional light as the original's
// fixed-function pipeline did (emissive + ambient x material + diffuse x
// max(0, N . -L), clamped, times the texture; no texture counts as white).
// Counter-clockwise faces are culled, depth is tested.
//
// The widget never decides when to draw: its window calls update().

#include "mainprogram/view3d/terrainmesh.h"
#include "mainprogram/view3d/viewmatrices.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QString>
#include <memory>

class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

class TerrainGLWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit TerrainGLWidget(QWidget *parent = nullptr);
    ~TerrainGLWidget() override;

    // The record to draw; it must outlive the widget. Call MeshChanged after
    // every rebuild.
    void SetMesh(const TD3DHeightSurfaceTerrain *mesh);
    void MeshChanged();
    // The ground texture, read before the next frame; a missing or
    // unreadable file leaves the terrain untextured (white).
    void SetTextureFile(const QString &path);
    // Matrices of the next frame (row-vector convention of viewmatrices.h;
    // the projection with the original's 0 .. 1 depth range).
    void SetMatrices(const TMatrix &world, const TMatrix &view, const TMatrix &projection);
    void SetPlumbLines(bool on) { m_plumbLines = on; }

    int FramesDrawn() const { return m_framesDrawn; }

Q_SIGNALS:
    void FrameDrawn();
    void SetupFailed(const QString &reason);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseDevice();
    void uploadMesh();
    void loadTextures();
    void setMaterialEmissive(float e);
    void bindTexturedVertices(QOpenGLBuffer &buffer);
    void bindColoredVertices(QOpenGLBuffer &buffer);
    void bindTexture(unsigned texture);
    void fail(const QString &reason);

    const TD3DHeightSurfaceTerrain *m_mesh = nullptr;
    QString m_textureFile;
    TMatrix m_world = MatrixIdentity();
    TMatrix m_view = MatrixIdentity();
    TMatrix m_projection = MatrixIdentity();
    bool m_plumbLines = true;

    bool m_ready = false;
    bool m_meshDirty = true;
    bool m_textureDirty = true;
    int m_framesDrawn = 0;

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLVertexArrayObject> m_vao;
    QOpenGLBuffer m_terrainVertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_terrainIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer m_markerVertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_markerIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer m_trackVertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_plumbVertices{QOpenGLBuffer::VertexBuffer};
    unsigned m_mapTexture = 0;
    unsigned m_markerTexture = 0;
    unsigned m_whiteTexture = 0;
    // Counts of the copies on the device.
    int m_terrainIndexCount = 0;
    int m_trackVertexCount = 0;
    int m_plumbLineCount = 0;
};
