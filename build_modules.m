function [ok, compiler] = build_modules(outdir, host, names)
%BUILD_MODULES  Compile the modules for the running host.
%   BUILD_MODULES compiles every module listed in modules.txt beside this
%   file (pyramidReduce, packMapStack, localMaximaStats, normalizeColumns,
%   pairwiseWeights and spreadAccumulate) with the host's own
%   compiler front end (mkoctfile --mex in Octave, mex in MATLAB) into the
%   folder 'toolbox' beside this file, copies each module's help file and
%   Contents.m beside the binaries, and prints one line per module. Then
%       addpath(fullfile(<this folder>, 'toolbox'))
%   is all a session needs.
%
%   BUILD_MODULES(OUTDIR) builds into OUTDIR instead.
%   BUILD_MODULES(OUTDIR, HOST), HOST 'Octave' or 'MATLAB', builds with that
%   host's front end whichever host runs; the default is the running host.
%   The tests use it to run the MATLAB build inside Octave against a stand-in
%   of mex (tests/mex_standin); a real build needs the running host's own.
%   BUILD_MODULES(OUTDIR, HOST, NAMES), NAMES a cell array of module names,
%   builds those modules only.
%   OK = BUILD_MODULES(...) returns true when every module was built.
%   [OK, COMPILER] = BUILD_MODULES(...) also returns the compiler it built
%   with, as printed: the name and version of the configuration mex used, or
%   Octave's C++ compiler.
%
%   In MATLAB, when the environment variable MEXKIT_MEX_COMPILER is set (for
%   example to mingw), BUILD_MODULES first sets mex up, in this session,
%   with the installed C++ configuration whose short name or name contains
%   that text (mex -setup:<its options file> C++), and stops with an error
%   when none does. CI uses it to build with MATLAB's MinGW-w64 in the same
%   session that builds: a compiler chosen in another MATLAB session need
%   not reach this one.
%
%   The modules are built with exact floating point (no contraction into
%   fused multiply-add), as C++17, against the 32-bit compatible array API
%   in MATLAB. In MATLAB the flags follow the C++ compiler that mex is set
%   up with (mex -setup C++): Microsoft Visual C++ 2017 or later, MinGW-w64,
%   GCC or Xcode's Clang. The flags themselves are those of
%   cmake/exact_flags.txt, which the CMake build reads too; with MinGW-w64
%   they are the flags of the Windows archive's .mexw64 (mingw_compile,
%   mingw_link, mingw_plugin_link, and the sources of mingw_plugin_sources),
%   among them -Wa,-muse-unaligned-vector-move, which needs binutils 2.38
%   or later.
%
%   See also Contents.
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'toolbox');
  end
  if nargin < 2 || isempty(host)
    if exist('OCTAVE_VERSION', 'builtin') ~= 0
      host = 'Octave';
    else
      host = 'MATLAB';
    end
  end
  if ~ischar(host) || ~any(strcmp(host, {'Octave', 'MATLAB'}))
    error('build_modules:badHost', 'HOST must be ''Octave'' or ''MATLAB''.');
  end
  [moduleNames, moduleFolders] = mexkit.moduleList(fullfile(root, 'modules.txt'));
  modules = [moduleNames; moduleFolders]';
  if nargin >= 3 && ~isempty(names)
    if ischar(names)
      names = {names};
    end
    if ~iscellstr(names)
      error('build_modules:badNames', 'NAMES must be a cell array of module names.');
    end
    unknown = setdiff(names, modules(:, 1));
    if ~isempty(unknown)
      error('build_modules:unknownModule', ...
            '%s is not a module; modules.txt lists %s.', unknown{1}, ...
            strjoin(modules(:, 1)', ', '));
    end
    modules = modules(ismember(modules(:, 1), names), :);
  end
  flagsFile = fullfile(root, 'cmake', 'exact_flags.txt');
  common = fullfile(root, 'host', 'common');
  gateway = fullfile(root, 'host', 'gateway');
  shared = {fullfile(common, 'paths.cpp')};
  if strcmp(host, 'Octave')
    % mkoctfile links no version export of its own: the project's goes in.
    shared{end + 1} = fullfile(gateway, 'version_export.cpp');
  else
    % MATLAB's mex compiles and links its own version file, which defines
    % mexfilerequiredapiversion; a second definition would fail the link.
    chooseCompiler(getenv('MEXKIT_MEX_COMPILER'));
    config = mex.getCompilerConfigurations('C++', 'Selected');
    [flags, extra] = matlabFlags(config, flagsFile);
    shared = [shared, cellfun(@(f) fullfile(root, f), extra, 'UniformOutput', false)];
    what = sprintf('%s %s', config.Name, config.Version);
  end
  if strcmp(host, 'Octave')
    what = octaveCompiler();
  end
  compiler = what;
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  fprintf('Building %d modules for %s with %s into %s\n', size(modules, 1), host, what, outdir);
  built = false(1, size(modules, 1));
  for k = 1:size(modules, 1)
    name = modules{k, 1};
    dir_ = fullfile(root, modules{k, 2});
    % Every .cpp directly in the folder; the one *_gateway.cpp is the gateway.
    files = dir(fullfile(dir_, '*.cpp'));
    sources = cellfun(@(f) fullfile(dir_, f), {files.name}, 'UniformOutput', false);
    gateways = sum(~cellfun(@isempty, regexp({files.name}, '_gateway\.cpp$', 'once')));
    if gateways ~= 1 || numel(sources) < 2
      fprintf('  %-18s failed: expected one *_gateway.cpp and the computation''s .cpp files in %s, found %d gateways among %d files\n', ...
              name, dir_, gateways, numel(sources));
      continue;
    end
    sources = [sources, shared];
    includes = {['-I' common], ['-I' gateway], ['-I' dir_]};
    if strcmp(host, 'Octave')
      [status, output] = buildOctave(name, sources, includes, outdir, flagsFile);
    else
      [status, output] = buildMatlab(name, sources, includes, flags, outdir);
    end
    if status == 0
      copyfile(fullfile(dir_, [name '.m']), fullfile(outdir, [name '.m']));
      built(k) = true;
      fprintf('  %-18s built\n', name);
    else
      fprintf('  %-18s failed:\n%s\n', name, output);
      if ~isempty(strfind(output, 'unaligned-vector-move'))
        fprintf(['  (the assembler does not know -muse-unaligned-vector-move, which the ' ...
                 'Windows plug-ins need against misaligned AVX spills: use a MinGW-w64 ' ...
                 'with binutils 2.38 or later)\n']);
      end
    end
  end
  copyfile(fullfile(root, 'Contents.m'), fullfile(outdir, 'Contents.m'));
  fprintf('%d of %d modules built. Use: addpath(''%s'')\n', nnz(built), numel(built), outdir);
  if nargout > 0
    ok = all(built);
  end
end

function flags = exactFlags(file, key)
% The flags stored under KEY in cmake/exact_flags.txt ('key: flags' lines).
  text = fileread(file);
  found = regexp(text, ['^' key ':[ \t]*([^\r\n]*?)[ \t\r]*$'], 'tokens', 'lineanchors');
  if numel(found) ~= 1
    error('build_modules:noFlags', 'expected one line ''%s: ...'' in %s.', key, file);
  end
  flags = found{1}{1};
end

function what = octaveCompiler()
% mkoctfile's C++ compiler and the first line of its --version.
  cxx = strtrim(mkoctfile('-p', 'CXX'));
  [status, text] = system([cxx ' --version']);
  lines = regexp(text, '[^\r\n]+', 'match', 'once');
  if status ~= 0 || isempty(lines)
    what = cxx;
  else
    what = sprintf('%s (%s)', cxx, lines);
  end
end

function chooseCompiler(wanted)
% Sets mex up with the installed C++ configuration whose ShortName or Name
% contains WANTED (any case); nothing when WANTED is empty.
  if isempty(wanted)
    return;
  end
  installed = mex.getCompilerConfigurations('C++', 'Installed');
  names = arrayfun(@(c) [c.ShortName ' ' c.Name], installed, 'UniformOutput', false);
  k = find(~cellfun(@isempty, strfind(lower(names), lower(wanted))), 1);
  if isempty(k)
    error('build_modules:noSuchCompiler', ...
          'MEXKIT_MEX_COMPILER is ''%s'', but no installed C++ configuration of mex is: %s.', ...
          wanted, strjoin(names, '; '));
  end
  fprintf('Setting mex up with %s %s (MEXKIT_MEX_COMPILER=%s)\n', installed(k).Name, ...
          installed(k).Version, wanted);
  mex(['-setup:' installed(k).MexOpt], 'C++');
end

function [status, output] = buildOctave(name, sources, includes, outdir, flagsFile)
  old = getenv('CXXFLAGS');
  setenv('CXXFLAGS', strjoin({exactFlags(flagsFile, 'octave_extra'), ...
                              exactFlags(flagsFile, 'gnu_std'), ...
                              exactFlags(flagsFile, 'gnu_exact')}, ' '));
  try
    [output, status] = mkoctfile('--mex', '-DMEXKIT_HOST_OCTAVE', includes{:}, ...
                                 '-o', fullfile(outdir, [name '.mex']), sources{:});
  catch err
    status = 1;
    output = err.message;
  end
  setenv('CXXFLAGS', old);
end

function [status, output] = buildMatlab(name, sources, includes, flags, outdir)
  try
    output = evalc(['mex(''-compatibleArrayDims'', ''-DMEXKIT_HOST_MATLAB'', flags{:}, ' ...
                    'includes{:}, ''-outdir'', outdir, ''-output'', name, sources{:})']);
    status = 0;
  catch err
    status = 1;
    output = err.message;
  end
end

function [flags, sources] = matlabFlags(config, flagsFile)
% The mex variable assignments that make the compiler mex is set up with
% build C++17 without contracting a multiplication and an addition into one
% fused operation. Each compiler family reads its own variable: Microsoft
% Visual C++ reads COMPFLAGS, the GNU and Clang drivers (MinGW-w64 included)
% read CXXFLAGS. The flags are appended, so they win over the defaults.
% SOURCES: more files of the checkout to compile into every plug-in.
  if isempty(config)
    error('build_modules:noCompiler', ...
          'mex has no C++ compiler set up; run mex -setup C++ and then build_modules again.');
  end
  gnuFlags = [exactFlags(flagsFile, 'gnu_std') ' ' exactFlags(flagsFile, 'gnu_exact')];
  sources = {};
  shortName = lower(config.ShortName);
  if strcmp(config.Manufacturer, 'Microsoft')
    % Visual C++: /std:c++17 exists from Visual Studio 2017 version 15.3.
    % /fp:precise keeps the source's operations and their rounding, but
    % before Visual Studio 2022 it allows contraction into fused multiply-
    % add; /fp:strict is the documented way to rule it out there. From 2022
    % (version 17) /fp:precise contracts only when /fp:contract is given, and
    % /fp:contract has no negative form, so it is simply left out.
    major = sscanf(config.Version, '%d', 1);
    if ~isempty(major) && major < 15
      error('build_modules:oldCompiler', ...
            ['mex is set up with %s (version %s); the modules need C++17, which ' ...
             'Visual Studio 2017 version 15.3 or later provides (/std:c++17).'], ...
            config.Name, config.Version);
    end
    if ~isempty(major) && major >= 17
      fp = exactFlags(flagsFile, 'msvc_exact');
    else
      fp = exactFlags(flagsFile, 'msvc_exact_before_2022');
    end
    flags = {['COMPFLAGS=$COMPFLAGS ' exactFlags(flagsFile, 'msvc_std') ' ' fp]};
  elseif strcmp(config.Manufacturer, 'GNU') && ~isempty(strfind(shortName, 'mingw'))
    % MinGW-w64: the GNU flags and those of the Windows archive's .mexw64,
    % from the same lines of cmake/exact_flags.txt that CMake reads; hidden
    % visibility means nothing for a Windows DLL (exports are marked
    % dllexport). mingw_link links the GCC and C++ runtimes into the plug-in,
    % so that it loads without the MinGW DLLs on the user's PATH; MATLAB's
    % own libraries are still linked through their import libraries.
    flags = {['CXXFLAGS=$CXXFLAGS ' gnuFlags ' ' exactFlags(flagsFile, 'mingw_compile')], ...
             ['LDFLAGS=$LDFLAGS ' exactFlags(flagsFile, 'mingw_link') ' ' ...
              exactFlags(flagsFile, 'mingw_plugin_link')]};
    sources = strsplit(exactFlags(flagsFile, 'mingw_plugin_sources'), ' ');
  elseif strcmp(config.Manufacturer, 'GNU') || strcmp(config.Manufacturer, 'Apple') ...
         || ~isempty(strfind(shortName, 'clang'))
    % GCC (Linux) and Xcode's Clang (macOS). Clang contracts by default, GCC
    % does outside ISO modes: -ffp-contract=off is needed for both.
    flags = {['CXXFLAGS=$CXXFLAGS ' gnuFlags ' -fvisibility=hidden']};
  else
    error('build_modules:unknownCompiler', ...
          ['mex is set up with %s (%s), for which build_modules has no exact-arithmetic ' ...
           'flags; set up Microsoft Visual C++, MinGW-w64, GCC or Xcode Clang with ' ...
           'mex -setup C++.'], config.Name, config.Manufacturer);
  end
end
