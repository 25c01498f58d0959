% build_modules' MATLAB branch, run inside Octave against the stand-in of
% MATLAB's mex in mex_standin/ (see mex_standin/mex.m for what it models).
%
% For the configurations the stand-in compiles (g++, and Clang++ for Xcode's
% Clang), the built plug-ins must: land where -outdir and -output said;
% define mexfilerequiredapiversion once, the stand-in's own, giving the
% release and the 32-bit array API; carry C++17 and no contraction in the
% flags every object was compiled with; have been compiled with
% MX_COMPAT_32 and MATLAB_MEX_FILE; and compute the known results. For the
% Windows configurations, which it only records, the variables their
% compiler reads must end with the expected flags.
1;
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
standin = fullfile(here, 'mex_standin');
addpath(root);
warning('off', 'Octave:shadowed-function');
addpath(standin);
assert(strcmp(which('mex'), fullfile(standin, 'mex.m')), 'the stand-in mex is not first on the path');
global MEX_STANDIN
confirm_recursive_rmdir(false);
names = mexkit.moduleList();

function text = shell(cmd)
  [status, text] = system(cmd);
  assert(status == 0, '%s failed with status %d:\n%s', cmd, status, text);
end

function value = lastOption(line, option)
% Value of the last OPTION=VALUE in a command line ('' when absent): the one
% the compiler obeys.
  values = regexp(line, ['(?<=^|\s)' option '=(\S+)'], 'tokens');
  if isempty(values)
    value = '';
  else
    value = values{end}{1};
  end
end

probeDir = tempname();
mkdir(probeDir);
probe = fullfile(probeDir, 'print_api_version');
shell(sprintf('g++ -std=c++17 -o ''%s'' ''%s'' -ldl', probe, ...
              fullfile(standin, 'print_api_version.cpp')));
octLib = strtrim(mkoctfile('-p', 'OCTLIBDIR'));

compilers = {'g++', 'Clang++'};
if system('command -v clang++ >/dev/null 2>&1') != 0
  compilers = {'g++'};
  disp('note: clang++ not found, so the Clang++ configuration (Xcode''s Clang) is not compiled');
end
for compiler = compilers
  printf('--- MATLAB branch with the stand-in''s %s configuration\n', compiler{1});
  MEX_STANDIN = struct('compiler', compiler{1}, 'calls', {{}});
  out = tempname();
  % A fresh working folder shows whether anything lands outside -outdir.
  work = tempname();
  mkdir(work);
  old = cd(work);
  ok = build_modules(out, 'MATLAB');
  cd(old);
  assert(ok, 'build_modules (MATLAB branch, %s) did not build every module', compiler{1});
  left = dir(work);
  assert(isempty(setdiff({left.name}, {'.', '..'})), 'the build wrote into the working folder');
  assert(numel(MEX_STANDIN.calls), numel(names));

  for k = 1:numel(names)
    call = MEX_STANDIN.calls{k};
    plugin = fullfile(out, [names{k} '.mexa64']);
    assert(strcmp(call.output, plugin), 'mex was asked for %s, expected %s', call.output, plugin);
    assert(exist(plugin, 'file') == 2, '%s was not built', plugin);

    % One definition of the version export, and it gives what the stand-in's
    % version file stores for -compatibleArrayDims.
    exported = strsplit(strtrim(shell(sprintf('nm -D --defined-only ''%s''', plugin))), "\n");
    assert(nnz(! cellfun(@isempty, regexp(exported, ' mexfilerequiredapiversion$'))), 1);
    assert(nnz(! cellfun(@isempty, regexp(exported, ' mexFunction$'))), 1);
    version = strtrim(shell(sprintf('LD_LIBRARY_PATH=''%s'' ''%s'' ''%s''', octLib, probe, plugin)));
    assert(version, '0x2019b 0x07000000');

    % Defines on every compile, and the flags every object of the plug-in
    % was compiled with: the last -std and -ffp-contract are the ones obeyed.
    for c = 1:numel(call.compiles)
      line = call.compiles{c};
      for d = {'-DMX_COMPAT_32', '-DMATLAB_MEX_FILE', '-DMEXKIT_HOST_MATLAB'}
        assert(! isempty(strfind(line, d{1})), '%s missing from %s', d{1}, line);
      end
    end
    recorded = shell(sprintf('readelf -p .GCC.command.line ''%s''', plugin));
    recorded = regexp(recorded, '\[\s*\w+\]\s+([^\n]+)', 'tokens');
    recorded = unique(cellfun(@(t) t{1}, recorded, 'UniformOutput', false));
    assert(numel(recorded) >= 1, 'no recorded compiler switches in %s', plugin);
    for r = 1:numel(recorded)
      assert(lastOption(recorded{r}, '-std'), 'c++17');
      assert(lastOption(recorded{r}, '-ffp-contract'), 'off');
      assert(! isempty(strfind(recorded{r}, '-fno-fast-math')), 'no -fno-fast-math in %s', recorded{r});
    end
  end

  % The plug-ins load in Octave under the name Octave looks for.
  for k = 1:numel(names)
    copyfile(fullfile(out, [names{k} '.mexa64']), fullfile(out, [names{k} '.mex']));
  end
  check_modules_in(out);
  rmdir(out, 's');
  rmdir(work, 's');
end
rmdir(probeDir, 's');

% Configurations the stand-in only records: the variable that compiler reads
% must end with the flags, whatever it held before. The MinGW-w64 flags are
% those of the Windows archive's .mexw64: the lines of cmake/exact_flags.txt
% that cmake/MexKit.cmake reads (read here on their own), which are also
% written down, so that a change of the file shows here.
printf('--- MATLAB branch with the Windows configurations (recorded, not compiled)\n');
flagsText = fileread(fullfile(root, 'cmake', 'exact_flags.txt'));
function flags = flagLine(text, key)
  found = regexp(text, ['(?m)^' key ':[ \t]*(.*?)[ \t]*$'], 'tokens');
  assert(numel(found), 1);
  flags = found{1}{1};
end
mingwCompile = flagLine(flagsText, 'mingw_compile');
mingwLink = [flagLine(flagsText, 'mingw_link') ' ' flagLine(flagsText, 'mingw_plugin_link')];
assert(mingwCompile, '-D__USE_MINGW_ANSI_STDIO=1 -Wa,-muse-unaligned-vector-move');
assert(mingwLink, '-static -Wl,--wrap=log');
mingwSource = fullfile(root, flagLine(flagsText, 'mingw_plugin_sources'));
assert(mingwSource, fullfile(root, 'host/gateway/mingw_compat_log.cpp'));
assert(exist(mingwSource, 'file') == 2);
expected = {
  'MSVCPP160',   'COMPFLAGS', '/c /GR /W3 /EHs /nologo /MD /std:c++17 /fp:strict';
  'MSVCPP170',   'COMPFLAGS', '/c /GR /W3 /EHs /nologo /MD /std:c++17 /fp:precise';
  'mingw64-g++', 'CXXFLAGS',  ['-fexceptions -fno-omit-frame-pointer -std=c++11 -std=c++17 ' ...
                               '-ffp-contract=off -fno-fast-math ' mingwCompile];
  'mingw64-g++', 'LDFLAGS',   ['-m64 -Wl,--no-undefined ' mingwLink]};
for e = 1:rows(expected)
  MEX_STANDIN = struct('compiler', expected{e, 1}, 'calls', {{}});
  out = tempname();
  printed = evalc('[ok, used] = build_modules(out, ''MATLAB'');');
  assert(! ok && numel(MEX_STANDIN.calls) == numel(names), ...
         'expected %d recorded calls for %s; build_modules printed:\n%s', numel(names), ...
         expected{e, 1}, printed);
  cfg = mex().getCompilerConfigurations('C++', 'Selected');
  assert(used, [cfg.Name ' ' cfg.Version]);
  assert(! isempty(strfind(printed, ['with ' cfg.Name ' ' cfg.Version])), ...
         'build_modules did not print the compiler:\n%s', printed);
  for k = 1:numel(names)
    call = MEX_STANDIN.calls{k};
    assert(call.vars.(expected{e, 2}), expected{e, 3});
    % The log binding is compiled into the MinGW-w64 plug-ins only.
    assert(any(strcmp(call.args, mingwSource)), strcmp(expected{e, 1}, 'mingw64-g++'));
  end
  assert(! exist(fullfile(out, 'pyramidReduce.mexa64'), 'file'));
  rmdir(out, 's');
end

% MEXKIT_MEX_COMPILER: the same session sets mex up with the installed
% configuration it names before building, and prints it; a name that no
% installed configuration has stops before any build.
printf('--- MEXKIT_MEX_COMPILER chooses the compiler in the building session\n');
old = getenv('MEXKIT_MEX_COMPILER');
setenv('MEXKIT_MEX_COMPILER', 'MinGW');
MEX_STANDIN = struct('compiler', 'MSVCPP170', 'calls', {{}}, 'setups', {{}}, ...
                     'installed', {{'MSVCPP170', 'mingw64-g++'}});
out = tempname();
printed = evalc('[ok, used] = build_modules(out, ''MATLAB'');');
assert(MEX_STANDIN.setups, {'mingw64-g++'});
assert(used, 'MinGW64 Compiler (C++) 8.1.0');
assert(! isempty(strfind(printed, 'Setting mex up with MinGW64 Compiler (C++) 8.1.0')), printed);
assert(numel(MEX_STANDIN.calls), numel(names));
assert(MEX_STANDIN.calls{1}.vars.LDFLAGS, expected{4, 3});
rmdir(out, 's');
setenv('MEXKIT_MEX_COMPILER', 'icl');
MEX_STANDIN = struct('compiler', 'MSVCPP170', 'calls', {{}}, 'setups', {{}}, ...
                     'installed', {{'MSVCPP170', 'mingw64-g++'}});
id = '';
try
  build_modules(tempname(), 'MATLAB');
catch err
  id = err.identifier;
end
assert(id, 'build_modules:noSuchCompiler');
assert(isempty(MEX_STANDIN.calls) && isempty(MEX_STANDIN.setups));
setenv('MEXKIT_MEX_COMPILER', old);

% Set-ups with no exact-arithmetic flags to give are refused before any build.
refused = {'none', 'build_modules:noCompiler';
           'MSVCPP140', 'build_modules:oldCompiler';
           'icl', 'build_modules:unknownCompiler'};
for e = 1:rows(refused)
  MEX_STANDIN = struct('compiler', refused{e, 1}, 'calls', {{}});
  out = tempname();
  id = '';
  try
    build_modules(out, 'MATLAB');
  catch err
    id = err.identifier;
  end
  assert(id, refused{e, 2});
  assert(isempty(MEX_STANDIN.calls) && ! exist(out, 'dir'));
end
rmpath(standin);
disp('build_modules MATLAB-branch test passed');
