function varargout = mex(varargin)
% Test stand-in for MATLAB's mex command, for running build_modules' MATLAB
% branch inside Octave (tests/test_build_modules_matlab.m). It shadows
% Octave's own mex while this folder is on the path, and only then.
%
% What it does as MATLAB's mex does:
%   - compiles every source with the selected configuration's compiler and
%     variables, then compiles and links its own version file
%     (mexapi_version.cpp, which defines mexfilerequiredapiversion) into the
%     plug-in, so a second definition passed in the sources fails the link;
%   - defines MATLAB_MEX_FILE always, and MX_COMPAT_32 under
%     -compatibleArrayDims;
%   - takes -D..., -I..., -L..., -l..., -outdir DIR, -output NAME (the
%     suffix .mexa64 is added), -v, and NAME=VALUE assignments, where $NAME
%     in VALUE stands for the variable's value before the assignment
%     (CXXFLAGS=$CXXFLAGS -std=c++17); any other option is an error;
%   - reads the variables its compiler reads: CXXFLAGS for g++, Clang++
%     and MinGW-w64, COMPFLAGS for MSVC; an assignment to another variable
%     changes nothing that is compiled.
% Where it differs: it stands in for libmx/libmex with Octave's headers and
% libraries, so the plug-ins it builds also load in Octave (under the name
% <NAME>.mex); it adds -frecord-gcc-switches so that the flags each object
% was compiled with can be read back from the plug-in; and it can compile
% only the g++ and Clang++ configurations here. For MSVC and MinGW-w64 it
% records the call and the final variables, writes nothing, and raises
% mex_standin:cannotCompile.
%
% Controlled through the global MEX_STANDIN:
%   MEX_STANDIN.compiler  ShortName of the configuration that
%                         mex.getCompilerConfigurations('C++', 'Selected')
%                         returns: 'g++' (default), 'Clang++',
%                         'mingw64-g++', 'MSVCPP140', 'MSVCPP160',
%                         'MSVCPP170', 'icl', or 'none' (nothing selected)
%   MEX_STANDIN.calls     one struct per call: args, vars (the variables
%                         after the assignments), compiles (the compile
%                         commands run), link (the link command), output
%   MEX_STANDIN.installed the ShortNames that
%                         getCompilerConfigurations('C++', 'Installed')
%                         lists (default: every one above); each has the
%                         options file MexOpt C:\mexopts\<ShortName>.xml
%   MEX_STANDIN.setups    the ShortNames that mex('-setup:<MexOpt>', 'C++')
%                         selected, in order (it sets .compiler)
%
% Octave looks up the function mex before a +mex package, so
% mex.getCompilerConfigurations(...) calls mex with no argument and one
% output, then indexes the result: that call returns a struct whose field
% getCompilerConfigurations is a function handle.
  global MEX_STANDIN
  if nargin == 0 && nargout == 1
    varargout{1} = struct('getCompilerConfigurations', @getCompilerConfigurations);
    return;
  end
  if nargout > 0
    error('mex_standin:usage', 'mex returns nothing; called with %d outputs.', nargout);
  end
  if ~isstruct(MEX_STANDIN) || ~isfield(MEX_STANDIN, 'calls')
    MEX_STANDIN.calls = {};
  end
  if nargin == 2 && strncmp(varargin{1}, '-setup:', 7) && strcmp(varargin{2}, 'C++')
    % mex -setup:<options file> C++: the configuration of that file becomes
    % the selected one.
    installed = getCompilerConfigurations('C++', 'Installed');
    k = find(strcmp({installed.MexOpt}, varargin{1}(8:end)), 1);
    if isempty(k)
      error('mex_standin:badSetup', 'No installed configuration has the options file %s.', ...
            varargin{1}(8:end));
    end
    MEX_STANDIN.compiler = installed(k).ShortName;
    MEX_STANDIN.setups{end + 1} = installed(k).ShortName;
    fprintf('MEX configured to use ''%s'' for C++ language compilation.\n', installed(k).Name);
    return;
  end
  cfg = getCompilerConfigurations('C++', 'Selected');
  if isempty(cfg)
    error('mex_standin:noCompiler', 'No supported compiler was found. Run mex -setup C++.');
  end
  vars = defaultVariables(cfg.ShortName);

  defines = {'-DMATLAB_MEX_FILE'};
  includes = {};
  libs = {};
  sources = {};
  outdir = pwd();
  output = '';
  verbose = false;
  k = 1;
  while k <= nargin
    a = varargin{k};
    if ~ischar(a)
      error('mex_standin:badArgument', 'Argument %d is a %s; mex takes character vectors.', ...
            k, class(a));
    end
    assignment = regexp(a, '^([A-Za-z_][A-Za-z0-9_]*)=(.*)$', 'tokens', 'once');
    if ~isempty(assignment)
      vars.(assignment{1}) = expandVariables(assignment{2}, vars);
    elseif strcmp(a, '-compatibleArrayDims')
      defines{end + 1} = '-DMX_COMPAT_32';
    elseif strcmp(a, '-largeArrayDims')
      % the default array API of this release; nothing to define
    elseif any(strcmp(a, {'-outdir', '-output'}))
      if k == nargin
        error('mex_standin:missingValue', '%s must be followed by a value.', a);
      end
      k = k + 1;
      if strcmp(a, '-outdir')
        outdir = varargin{k};
      else
        output = varargin{k};
      end
    elseif strcmp(a, '-v')
      verbose = true;
    elseif strncmp(a, '-D', 2) && numel(a) > 2
      defines{end + 1} = a;
    elseif strncmp(a, '-I', 2) && numel(a) > 2
      includes{end + 1} = ['-I' quoted(a(3:end))];
    elseif (strncmp(a, '-L', 2) || strncmp(a, '-l', 2)) && numel(a) > 2
      libs{end + 1} = a;
    elseif strncmp(a, '-', 1)
      error('mex_standin:unknownOption', 'Unknown mex option ''%s''.', a);
    else
      [~, ~, ext] = fileparts(a);
      if ~any(strcmp(ext, {'.c', '.cpp', '.cxx', '.cc'}))
        error('mex_standin:badSource', 'Unsupported file type ''%s'' in ''%s''.', ext, a);
      end
      if ~exist(a, 'file')
        error('mex_standin:missingSource', 'Source file ''%s'' not found.', a);
      end
      sources{end + 1} = a;
    end
    k = k + 1;
  end
  if isempty(sources)
    error('mex_standin:noSource', 'No source file given.');
  end
  if isempty(output)
    [~, output] = fileparts(sources{1});
  end
  [~, ~, ext] = fileparts(output);
  if ~strcmp(ext, '.mexa64')
    output = [output '.mexa64'];
  end
  target = fullfile(outdir, output);

  here = fileparts(mfilename('fullpath'));
  call = struct('args', {varargin}, 'vars', vars, 'compiles', {{}}, 'link', '', ...
                'output', target);
  MEX_STANDIN.calls{end + 1} = call;
  if ~any(strcmp(cfg.ShortName, {'g++', 'Clang++'}))
    error('mex_standin:cannotCompile', ...
          'The stand-in records calls for ''%s'' but compiles only for g++ and Clang++.', ...
          cfg.Name);
  end

  fprintf('Building with ''%s''.\n', cfg.Name);
  objdir = tempname();
  mkdir(objdir);
  cleanup = onCleanup(@() removeFolder(objdir));
  allSources = [sources, {fullfile(here, 'mexapi_version.cpp')}];
  objects = cell(size(allSources));
  for s = 1:numel(allSources)
    [~, base] = fileparts(allSources{s});
    objects{s} = fullfile(objdir, sprintf('%02d_%s.o', s, base));
    cmd = sprintf('%s -c %s %s %s %s %s -frecord-gcc-switches %s -o %s', vars.CXX, ...
                  strjoin(defines, ' '), strjoin(includes, ' '), vars.INCLUDE, ...
                  vars.CXXFLAGS, vars.CXXOPTIMFLAGS, quoted(allSources{s}), ...
                  quoted(objects{s}));
    call.compiles{end + 1} = cmd;
    runCommand(cmd, verbose);
  end
  call.link = sprintf('%s %s %s %s %s %s %s -o %s', vars.LDXX, vars.LDFLAGS, vars.LDTYPE, ...
                      vars.LINKEXPORT, strjoin(cellfun(@quoted, objects, ...
                      'UniformOutput', false), ' '), strjoin(libs, ' '), vars.LINKLIBS, ...
                      quoted(target));
  MEX_STANDIN.calls{end} = call;
  runCommand(call.link, verbose);
  fprintf('MEX completed successfully.\n');
end

function cfg = getCompilerConfigurations(language, which)
% The configuration fields build_modules may read, as MATLAB reports them
% for the compilers it supports.
  global MEX_STANDIN
  if ~strcmp(language, 'C++') || ~any(strcmp(which, {'Selected', 'Installed'}))
    error('mex_standin:unsupported', ['The stand-in answers only ' ...
          'getCompilerConfigurations(''C++'', ''Selected'') and (''C++'', ''Installed'').']);
  end
  name = 'g++';
  if isstruct(MEX_STANDIN) && isfield(MEX_STANDIN, 'compiler')
    name = MEX_STANDIN.compiler;
  end
  table = {'g++',         'g++',                                 'GNU',       '12.2.0'; ...
           'Clang++',     'Xcode Clang++',                       'Apple',     '14.0.0'; ...
           'mingw64-g++', 'MinGW64 Compiler (C++)',              'GNU',       '8.1.0'; ...
           'MSVCPP140',   'Microsoft Visual C++ 2015',           'Microsoft', '14.0'; ...
           'MSVCPP160',   'Microsoft Visual C++ 2019',           'Microsoft', '16.0'; ...
           'MSVCPP170',   'Microsoft Visual C++ 2022',           'Microsoft', '17.0'; ...
           'icl',         'Intel oneAPI 2021 for C++',           'Intel',     '2021.1'};
  if strcmp(which, 'Installed')
    % MEX_STANDIN.installed: the ShortNames installed (default: all).
    rows = 1:size(table, 1);
    if isstruct(MEX_STANDIN) && isfield(MEX_STANDIN, 'installed')
      rows = find(ismember(table(:, 1), MEX_STANDIN.installed))';
    end
    cfg = struct('Name', {}, 'Manufacturer', {}, 'Language', {}, 'Version', {}, ...
                 'ShortName', {}, 'MexOpt', {});
    for r = rows
      cfg(end + 1) = configuration(table(r, :));
    end
    return;
  end
  if strcmp(name, 'none')
    cfg = [];
    return;
  end
  row = find(strcmp(table(:, 1), name));
  if isempty(row)
    error('mex_standin:unknownCompiler', 'MEX_STANDIN.compiler ''%s'' is not one of: %s.', ...
          name, strjoin(table(:, 1)', ', '));
  end
  cfg = configuration(table(row, :));
end

function cfg = configuration(row)
  cfg = struct('Name', row{2}, 'Manufacturer', row{3}, 'Language', 'C++', 'Version', row{4}, ...
               'ShortName', row{1}, 'MexOpt', ['C:\mexopts\' row{1} '.xml']);
end

function vars = defaultVariables(shortName)
% Each configuration's variables before any assignment. The values of the
% GNU and Clang configurations follow MATLAB's documented defaults in what
% matters here (an older -std that an appended one must override); the link
% uses Octave's libraries in place of libmx and libmex.
  here = fileparts(mfilename('fullpath'));
  octInclude = strtrim(mkoctfile('-p', 'OCTINCLUDEDIR'));
  octLib = strtrim(mkoctfile('-p', 'OCTLIBDIR'));
  vars = struct();
  vars.INCLUDE = ['-I' quoted(octInclude)];
  vars.CXXOPTIMFLAGS = '-O2 -fwrapv -DNDEBUG';
  vars.LDTYPE = '-shared';
  vars.LINKEXPORT = ['-Wl,--version-script,' quoted(fullfile(here, 'exports.map'))];
  vars.LINKLIBS = ['-L' quoted(octLib) ' -loctinterp -loctave'];
  switch shortName
    case 'g++'
      vars.CXX = 'g++';
      vars.LDFLAGS = '-pthread -Wl,--no-undefined';
      vars.CXXFLAGS = '-fexceptions -fPIC -fno-omit-frame-pointer -pthread -std=c++11';
    case 'Clang++'
      vars.CXX = 'clang++';
      vars.CXXFLAGS = '-fno-common -fexceptions -fPIC -std=c++11';
      vars.LDFLAGS = '-Wl,--no-undefined';
    case 'mingw64-g++'
      vars.CXX = 'x86_64-w64-mingw32-g++';
      vars.CXXFLAGS = '-fexceptions -fno-omit-frame-pointer -std=c++11';
      vars.LDFLAGS = '-m64 -Wl,--no-undefined';
    otherwise
      vars.CXX = 'cl';
      vars.COMPFLAGS = '/c /GR /W3 /EHs /nologo /MD';
      vars.LINKFLAGS = '/nologo /dll';
  end
  vars.LDXX = vars.CXX;
end

function value = expandVariables(value, vars)
% $NAME stands for the variable's current value; an unknown name for "".
  [tokens, pieces] = regexp(value, '\$([A-Za-z_][A-Za-z0-9_]*)', 'tokens', 'split');
  value = pieces{1};
  for t = 1:numel(tokens)
    name = tokens{t}{1};
    if isfield(vars, name)
      value = [value vars.(name)];
    end
    value = [value pieces{t + 1}];
  end
end

function runCommand(cmd, verbose)
  if verbose
    fprintf('%s\n', cmd);
  end
  [status, out] = system(cmd);
  if status ~= 0
    error('mex_standin:buildFailed', '%s\nfailed with status %d:\n%s', cmd, status, out);
  end
end

function q = quoted(s)
  q = ['''' strrep(s, '''', '''\''''') ''''];
end

function removeFolder(d)
  if exist(d, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(d, 's');
  end
end
