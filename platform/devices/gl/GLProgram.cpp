/*
 * Builds the GL program of one effect pass: the pass's stages are assembled to source text,
 * compiled one after another and linked. A compute pass has a single stage; a drawing pass has a
 * vertex and a fragment stage and, where present, a geometry stage between them. The first stage
 * that fails ends the work, with its log in the error text and the stages made before it deleted.
 */
#include "platform/devices/gl/GLProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace Vyx::Devices
{

namespace
{

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero, and a log may end in a line break; both are trimmed
    // below so that the text can stand inside a message.
    std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

GLuint CompileStage(GLenum kind, const char* kindName, const std::string& source, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The log belongs to the shader object, so it is read before the object is deleted.
    if (!ok)
    {
        error = std::string(kindName) + " stage does not compile: " + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the compiled stages into a program and deletes the stages.
GLuint LinkShaders(const GLuint* shaders, int count, std::string& error);
} // namespace

unsigned CompileGLProgram(const EffectFile& file, const EffectFilePass& pass,
                          const std::vector<EffectMacroText>& macros, std::string& error)
{
    GLuint shaders[3] = {0, 0, 0};
    int count = 0;
    if (pass.IsCompute())
    {
        shaders[count] = CompileStage(GL_COMPUTE_SHADER, "compute",
                                      AssembleStageSource(file, pass.compute, "VYX_COMPUTE_STAGE", macros), error);
        // The test reads the slot just filled and then counts it, so count is the number of filled
        // slots when LinkShaders takes the array.
        if (!shaders[count++])
            return 0;
        return LinkShaders(shaders, count, error);
    }
    shaders[count] = CompileStage(GL_VERTEX_SHADER, "vertex",
                                  AssembleStageSource(file, pass.vertex, "VYX_VERTEX_STAGE", macros), error);
    if (!shaders[count++])
        return 0;
    if (pass.geometry.present)
    {
        shaders[count] =
            CompileStage(GL_GEOMETRY_SHADER, "geometry",
                         AssembleStageSource(file, pass.geometry, "VYX_GEOMETRY_STAGE", macros), error);
        if (!shaders[count++])
        {
            glDeleteShader(shaders[0]);
            return 0;
        }
    }
    shaders[count] =
        CompileStage(GL_FRAGMENT_SHADER, "fragment",
                     AssembleStageSource(file, pass.fragment, "VYX_FRAGMENT_STAGE", macros), error);
    if (!shaders[count++])
    {
        // count already includes the failed stage: with a geometry stage it is 3 and slots 0 and 1
        // are deleted, without one it is 2 and slot 0 goes.
        for (int i = 0; i < count - 1; ++i)
            glDeleteShader(shaders[i]);
        return 0;
    }
    return LinkShaders(shaders, count, error);
}

namespace
{
GLuint LinkShaders(const GLuint* shaders, int count, std::string& error)
{
    GLuint program = glCreateProgram();
    for (int i = 0; i < count; ++i)
        glAttachShader(program, shaders[i]);
    glLinkProgram(program);
    // A linked program keeps its own executable, so the stages can go whether the link worked or
    // not; detaching first lets GL free them at once.
    for (int i = 0; i < count; ++i)
    {
        glDetachShader(program, shaders[i]);
        glDeleteShader(shaders[i]);
    }
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        error = "the program does not link: " + ProgramLog(program);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
} // namespace

void DeleteGLProgram(unsigned program)
{
    if (program)
        glDeleteProgram(program);
}

} // namespace Vyx::Devices
