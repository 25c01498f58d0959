function ok = build_modules(outdir, host)
%BUILD_MODULES  Compile the six modules for the running host.
%   BUILD_MODULES compiles pyramidReduce, packMapStack, localMaximaStats,
%   normalizeColumns, pairwiseWeights and spreadAccumulate with the host's own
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
%   OK = BUILD_MODULES(...) returns true when every module was built.
%
%   The modules are built with exact floating point (no contraction into
%   fused multiply-add), as C++17, against the 32-bit compatible array API
%   in MATLAB.
%
%   See also Contents.
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'toolbox');
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  modules = {'pyramidReduce',    'pyramid_reduce'; ...
             'packMapStack',     'pack_map_stack'; ...
             'localMaximaStats', 'local_maxima_stats'; ...
             'normalizeColumns', 'normalize_columns'; ...
             'pairwiseWeights',  'pairwise_weights'; ...
             'spreadAccumulate', 'spread_accumulate'};
  hostdir = fullfile(root, 'host');
  shared = {fullfile(hostdir, 'version_export.cpp'), fullfile(hostdir, 'cpu_dispatch.cpp')};
  if nargin < 2 || isempty(host)
    if exist('OCTAVE_VERSION', 'builtin') ~= 0
      host = 'Octave';
    else
      host = 'MATLAB';
    end
  end
  if ~any(strcmp(host, {'Octave', 'MATLAB'}))
    error('build_modules:badHost', 'HOST must be ''Octave'' or ''MATLAB''; got ''%s''.', ...
          char(host));
  end
  inOctave = strcmp(host, 'Octave');
  fprintf('Building %d modules for %s into %s\n', size(modules, 1), host, outdir);
  built = false(1, size(modules, 1));
  for k = 1:size(modules, 1)
    name = modules{k, 1};
    dir_ = fullfile(root, modules{k, 2});
    files = dir(fullfile(dir_, '*.cpp'));
    sources = cellfun(@(f) fullfile(dir_, f), {files.name}, 'UniformOutput', false);
    if isempty(sources)
      fprintf('  %-18s failed: no sources in %s\n', name, dir_);
      continue;
    end
    sources = [sources, shared];
    includes = {['-I' hostdir], ['-I' dir_]};
    if inOctave
      [status, output] = buildOctave(name, sources, includes, outdir);
    else
      [status, output] = buildMatlab(name, sources, includes, outdir);
    end
    if status == 0
      copyfile(fullfile(dir_, [name '.m']), fullfile(outdir, [name '.m']));
      built(k) = true;
      fprintf('  %-18s built\n', name);
    else
      fprintf('  %-18s failed:\n%s\n', name, output);
    end
  end
  copyfile(fullfile(root, 'Contents.m'), fullfile(outdir, 'Contents.m'));
  fprintf('%d of %d modules built. Use: addpath(''%s'')\n', nnz(built), numel(built), outdir);
  if nargout > 0
    ok = all(built);
  end
end

function [status, output] = buildOctave(name, sources, includes, outdir)
  old = getenv('CXXFLAGS');
  setenv('CXXFLAGS', '-O2 -std=c++17 -ffp-contract=off -fno-fast-math -fvisibility=hidden');
  try
    [output, status] = mkoctfile('--mex', '-DMEXKIT_HOST_OCTAVE', includes{:}, ...
                                 '-o', fullfile(outdir, [name '.mex']), sources{:});
  catch err
    status = 1;
    output = err.message;
  end
  setenv('CXXFLAGS', old);
end

function [status, output] = buildMatlab(name, sources, includes, outdir)
  if ispc
    flags = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise /fp:contract-';
  else
    flags = 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-fast-math -fvisibility=hidden';
  end
  try
    output = evalc(['mex(''-compatibleArrayDims'', ''-DMEXKIT_HOST_MATLAB'', flags, ' ...
                    'includes{:}, ''-outdir'', outdir, ''-output'', name, sources{:})']);
    status = 0;
  catch err
    status = 1;
    output = err.message;
  end
end
